# SPDX-License-Identifier: MIT
# Who and where the project is, for every package (the .deb, the Windows installer), read
# before the program's folders so that each sees it. The app id names the .desktop entry
# and the metainfo; the window's class is the program's name, which the entry's
# StartupWMClass repeats.
set(KALVORINTH_MAINTAINER "Kalvorinth developers <kalvorinth@users.noreply.github.com>"
    CACHE STRING "The package's maintainer, as Name <address>")
set(KALVORINTH_REPOSITORY "kalvorinth/kalvorinth" CACHE STRING "The project's repository on GitHub, as owner/name")
set(KALVORINTH_APP_ID "io.github.kalvorinth.kalvorinth")
set(KALVORINTH_HOMEPAGE "https://github.com/${KALVORINTH_REPOSITORY}")
set(KALVORINTH_RAW_URL "https://raw.githubusercontent.com/${KALVORINTH_REPOSITORY}/main")
