// SPDX-License-Identifier: MIT
// What the map says of its regions: the borders read off the outline, the part of the
// country, and the description given with a question.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quiz/map_facts.h"
#include "quiz/region_table.h"

namespace kalvorinth {
namespace {

class MapFactsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    load_region_table(regions_);
    facts_ = new MapFacts(regions_);
  }
  static void TearDownTestSuite() { delete facts_; }

  static int index_of(const std::string& name) {
    for (int i = 1; i <= RegionTable::size; ++i) {
      if (regions_[i].name_text == name) return i;
    }
    ADD_FAILURE() << "no region " << name;
    return 1;
  }
  static std::vector<std::string> neighbours_of(const std::string& name) {
    std::vector<std::string> names;
    for (const int other : facts_->neighbours(index_of(name))) names.push_back(regions_[other].name_text);
    std::sort(names.begin(), names.end());
    return names;
  }

  static RegionTable regions_;
  static MapFacts* facts_;
};
RegionTable MapFactsTest::regions_;
MapFacts* MapFactsTest::facts_ = nullptr;

// Rows checked by hand against an atlas.
TEST_F(MapFactsTest, BordersMatchAHandMadeList) {
  struct Row {
    const char* region;
    std::vector<std::string> borders;
  };
  const Row rows[] = {
      {"NEVADA", {"ARIZONA", "CALIFORNIA", "IDAHO", "OREGON", "UTAH"}},
      {"KENTUCKY", {"ILLINOIS", "INDIANA", "MISSOURI", "OHIO", "TENNESSEE", "VIRGINIA", "WEST VIRGINIA"}},
      {"DELAWARE", {"MARYLAND", "NEW JERSEY", "PENNSYLVANIA"}},
      {"MICHIGAN", {"INDIANA", "LAKE HURON", "LAKE MICHIGAN", "LAKE SUPERIOR", "OHIO", "WISCONSIN"}},
      {"LAKE ONTARIO", {"NEW YORK"}},
      {"WASHINGTON", {"IDAHO", "OREGON"}},
  };
  for (const Row& row : rows) EXPECT_EQ(neighbours_of(row.region), row.borders) << row.region;
}

TEST_F(MapFactsTest, BordersAreMutualAndNeverOfItself) {
  for (int a = 1; a <= RegionTable::size; ++a) {
    EXPECT_EQ(facts_->meeting(a, a), Meeting::Apart);
    for (int b = 1; b <= RegionTable::size; ++b) EXPECT_EQ(facts_->meeting(a, b), facts_->meeting(b, a));
  }
}

// The Four Corners: the map parts the pairs that meet only at the point, as an atlas does.
TEST_F(MapFactsTest, TheFourCornersMeetOnlyAtACorner) {
  EXPECT_EQ(facts_->meeting(index_of("UTAH"), index_of("NEW MEXICO")), Meeting::Corner);
  EXPECT_EQ(facts_->meeting(index_of("COLORADO"), index_of("ARIZONA")), Meeting::Corner);
  EXPECT_EQ(facts_->meeting(index_of("UTAH"), index_of("COLORADO")), Meeting::Border);
  EXPECT_EQ(facts_->meeting(index_of("ARIZONA"), index_of("NEW MEXICO")), Meeting::Border);
  EXPECT_EQ(facts_->meeting(index_of("TEXAS"), index_of("MAINE")), Meeting::Apart);
}

// Every region is filled, in both parts where it has two, and no pixel has two owners.
TEST_F(MapFactsTest, EveryRegionCoversItsFill) {
  EXPECT_EQ(facts_->pixel_count(index_of("MICHIGAN")), 161 + 62);
  EXPECT_EQ(facts_->pixel_count(index_of("DELAWARE")), 6);
  for (int i = 1; i <= RegionTable::size; ++i) EXPECT_GT(facts_->pixel_count(i), 0) << i;
}

TEST_F(MapFactsTest, PartsOfTheCountry) {
  EXPECT_EQ(facts_->part(index_of("WASHINGTON")), CountryPart::NorthWest);
  EXPECT_EQ(facts_->part(index_of("FLORIDA")), CountryPart::SouthEast);
  EXPECT_EQ(facts_->part(index_of("MAINE")), CountryPart::NorthEast);
  EXPECT_EQ(facts_->part(index_of("TEXAS")), CountryPart::South);
  EXPECT_EQ(facts_->part(index_of("KANSAS")), CountryPart::Middle);
}

TEST_F(MapFactsTest, DescriptionsOfQuizModeOneNeverNameTheAnswer) {
  for (int i = 1; i <= RegionTable::size; ++i) {
    const std::string text = describe_region(*facts_, regions_, i, 1);
    EXPECT_EQ(text.find(regions_[i].name_text), std::string::npos) << text;
    EXPECT_NE(text.find(i > RegionTable::last_state ? "A lake in " : "A state in "), std::string::npos) << text;
  }
  EXPECT_EQ(describe_region(*facts_, regions_, index_of("NEVADA"), 1),
            "A state in the west. It borders ARIZONA, CALIFORNIA, IDAHO, OREGON and UTAH.");
  // A neighbour that shares a distinctive word of the name would give the answer away.
  EXPECT_EQ(describe_region(*facts_, regions_, index_of("VIRGINIA"), 1),
            "A state in the east. It borders KENTUCKY, MARYLAND, NORTH CAROLINA, TENNESSEE and a state that "
            "shares a word of its name.");
  EXPECT_EQ(describe_region(*facts_, regions_, index_of("LAKE HURON"), 1),
            "A lake in the northeast. It borders LAKE MICHIGAN and MICHIGAN.");
}

TEST_F(MapFactsTest, DescriptionsOfQuizModeTwoNameTheState) {
  EXPECT_EQ(describe_region(*facts_, regions_, index_of("OHIO"), 2), "The state of OHIO.");
}

}  // namespace
}  // namespace kalvorinth
