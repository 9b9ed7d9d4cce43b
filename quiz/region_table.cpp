// SPDX-License-Identifier: MIT
#include "quiz/region_table.h"

#include <cstdlib>

#include "services/core_rules.h"

namespace kalvorinth {

// First the name and label point of each region, then the capitals in the same order.
// The lakes have no capital: a quoted single blank.
// Georgia's and North Dakota's capitals are spelled correctly here: a quiz that taught
// a misspelling and refused the right answer would be plainly wrong.
const std::string_view region_items = R"ITEMS(SOUTH CAROLINA,176,98,GEORGIA,164,100,FLORIDA,172,116
KENTUCKY,160,76,TENNESSEE,160,84,ALABAMA,152,100,MISSISSIPPI,144,100
ARKANSAS,132,88,LOUISIANA,136,108,OKLAHOMA,120,88,TEXAS,116,108
MONTANA,80,32,IDAHO,64,44,WYOMING,88,52,COLORADO,92,72
NEW MEXICO,92,92,ARIZONA,76,92,UTAH,76,72,NEVADA,60,72
WASHINGTON,48,28,OREGON,48,44,CALIFORNIA,44,80
MAINE,212,32,MASSACHUSETTS,204,48,NEW HAMPSHIRE,204,44,VERMONT,200,40
RHODE ISLAND,208,52,CONNECTICUT,200,52,NEW YORK,188,48
NEW JERSEY,196,64,PENNSYLVANIA,184,64,OHIO,164,60,INDIANA,156,60
ILLINOIS,144,60,MICHIGAN,160,48,WISCONSIN,140,40,MINNESOTA,128,36
IOWA,128,56,MISSOURI,132,72,NORTH DAKOTA,108,28,SOUTH DAKOTA,108,44
NEBRASKA,108,60,KANSAS,108,76,DELAWARE,192,70,MARYLAND,184,70
VIRGINIA,180,76,WEST VIRGINIA,172,72,NORTH CAROLINA,176,84
LAKE ONTARIO,180,44,LAKE SUPERIOR,148,24,LAKE MICHIGAN,152,36
LAKE HURON,164,36,LAKE ERIE,170,52
COLUMBIA,ATLANTA,TALLAHASSEE,FRANKFORT,NASHVILLE,MONTGOMERY,JACKSON
LITTLE ROCK,BATON ROUGE,OKLAHOMA CITY,AUSTIN,HELENA,BOISE,CHEYENNE
DENVER,SANTA FE,PHOENIX,SALT LAKE CITY,CARSON CITY,OLYMPIA,SALEM
SACRAMENTO,AUGUSTA,BOSTON,CONCORD,MONTPELIER,PROVIDENCE,HARTFORD
ALBANY,TRENTON,HARRISBURG,COLUMBUS,INDIANAPOLIS,SPRINGFIELD,LANSING
MADISON,ST. PAUL,DES MOINES,JEFFERSON CITY,BISMARCK,PIERRE,LINCOLN
TOPEKA,DOVER,ANNAPOLIS,RICHMOND,CHARLESTON,RALEIGH
" "," "," "," "," "
)ITEMS";

namespace {

// Reads the items in order: records are lines, items are separated by commas.
class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : text_(text) {}

  // An item is found first and copied whole: in the web page each character added to a
  // string is a call through the browser's exception handling.
  std::string text_item() {
    skip_blanks();
    std::string_view item;
    if (at_ < text_.size() && text_[at_] == '"') {
      const std::size_t start = ++at_;
      while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\n') ++at_;
      item = text_.substr(start, at_ - start);
      if (at_ < text_.size() && text_[at_] == '"') ++at_;
    } else {
      const std::size_t start = at_;
      while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n') ++at_;
      item = text_.substr(start, at_ - start);
      while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    }
    skip_blanks();
    if (at_ < text_.size() && text_[at_] == ',') ++at_;
    return std::string(item);
  }

  float number_item() { return static_cast<float>(std::strtol(text_item().c_str(), nullptr, 10)); }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

void load_region_table(RegionTable& table) {
  ItemReader reader(region_items);
  for (int i = 1; i <= RegionTable::size; ++i) {
    Region& region = table[i];
    region.name_text = reader.text_item();
    region.label_x = reader.number_item();
    region.label_y = reader.number_item();
    region.used = 0;
  }
  for (int i = 1; i <= RegionTable::size; ++i) table[i].capital_text = reader.text_item();
}

}  // namespace kalvorinth
