// SPDX-License-Identifier: MIT
#include "platform/kit/progress_views.h"

#include "platform/kit/files.h"
#include "platform/kit/printable.h"
#include "platform/kit/png.h"
#include "platform/kit/progress_file.h"
#include "platform/kit/report.h"
#include "quiz/map_facts.h"

namespace kalvorinth {

// Finds the progress record, loads it once and shows it as a listing, a map or both. Loading can
// change the disk: load_progress renames a file that is no record, and the views then show the
// empty record it gives. The first failure ends the work with status 1, so a listing that cannot
// be written also means no map.
int show_progress(const Options& options) {
  std::string path = options.progress_file;
  if (path.empty()) {
    std::string why;
    path = default_progress_path(why);
    if (path.empty()) {
      report("no progress record to show: " + why);
      return 1;
    }
  }
  RegionTable regions;
  load_region_table(regions);
  const LoadedProgress loaded = load_progress(path, regions);
  if (!loaded.notice.empty()) report(loaded.notice);
  // A notice alone does not stop the views: after a record was set aside, readable is still true.
  if (!loaded.readable) return 1;
  if (options.show_progress) {
    std::string error;
    std::string text = progress_listing(loaded.record, regions);
    if (loaded.record.empty()) text = "No answers are kept yet (" + printable_path(path) + ").\n" + text;
    if (!write_to_descriptor(1, text, error)) {
      report("cannot write standard output: " + error);
      return 1;
    }
  }
  if (!options.progress_map.empty()) {
    const MapFacts facts(regions);
    const Frame picture = progress_map(loaded.record, facts.owners());
    std::string error;
    if (!write_whole_file(options.progress_map, png_of_rgb(picture.rgb, picture.width, picture.height), error)) {
      report(error);
      return 1;
    }
  }
  return 0;
}

}  // namespace kalvorinth
