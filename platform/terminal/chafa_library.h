// SPDX-License-Identifier: MIT
#pragma once
// libchafa for the fitted picture: opened when that picture is first drawn where the build
// opens it late (chafa_functions.h, platform/kit/late_library.h), linked as usual
// elsewhere.

namespace kalvorinth {

// Whether libchafa can be called: opened now if it was not.
bool chafa_ready();

}  // namespace kalvorinth
