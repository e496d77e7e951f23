/*
 * Tests make_params, which turns a parsed reference-point or scale-regions command into Params.
 * The reference point is matched after ASCII upper-casing, the average type exactly, and sort
 * texts after lower-casing with a fallback. The tests also cover copying fields, raising the
 * thread count to at least one, and the order in which errors are reported. The last tests check
 * overflow of the summed lengths and the number of whole bins per sample. Errors are flattened by
 * chain into the message and its causes joined by " | ".
 */
#include "orsimo/src/params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../common/orsimo_params.hpp"

namespace {

using orsimo::AverageType;
using orsimo::RefPoint;

std::string chain(const platform::Error& error) {
  std::string text = error.message();
  // Each cause is appended in order, so a two-level error reads "message | cause".
  for (const std::string& cause : error.causes()) text += " | " + cause;
  return text;
}

// Only the point and average type are set; every other field keeps the command's default.
orsimo::Cli reference_point(std::string point, std::string average = "mean") {
  orsimo::ReferencePoint command;
  command.reference_point = std::move(point);
  command.common.average_type_bins = std::move(average);
  return command;
}

TEST(Params, ReferencePointsAreMatchedAfterAsciiUpperCasing) {
  const std::pair<const char*, RefPoint> accepted[] = {{"TSS", RefPoint::Tss},
                                                       {"tss", RefPoint::Tss},
                                                       {"Tes", RefPoint::Tes},
                                                       {"center", RefPoint::Center},
                                                       {"CeNtEr", RefPoint::Center}};
  for (const auto& [text, point] : accepted) {
    auto params = orsimo::make_params(reference_point(text));
    ASSERT_TRUE(params) << text;
    EXPECT_EQ(params->reference_point, point) << text;
  }
  // The message shows the upper-cased text. Spaces are not trimmed, and é and dotless ı pass
  // through unchanged while the ASCII letters around them are upper-cased.
  const std::pair<const char*, const char*> rejected[] = {
      {"foo", "Unknown reference point: FOO"},
      {"", "Unknown reference point: "},
      {" tss", "Unknown reference point:  TSS"},
      {"tss ", "Unknown reference point: TSS "},
      {"centre", "Unknown reference point: CENTRE"},
      {"t\u00e9s", "Unknown reference point: T\u00e9S"},
      {"\u0131ss", "Unknown reference point: \u0131SS"},
  };
  for (const auto& [text, message] : rejected) {
    auto params = orsimo::make_params(reference_point(text));
    ASSERT_FALSE(params) << text;
    EXPECT_EQ(chain(params.error()), message);
  }
}

TEST(Params, AverageTypesAreMatchedExactly) {
  const std::pair<const char*, AverageType> accepted[] = {
      {"mean", AverageType::Mean}, {"median", AverageType::Median}, {"min", AverageType::Min},
      {"max", AverageType::Max},   {"sum", AverageType::Sum},       {"std", AverageType::Std}};
  for (const auto& [text, type] : accepted) {
    auto params = orsimo::make_params(reference_point("TSS", text));
    ASSERT_TRUE(params) << text;
    EXPECT_EQ(params->average_type, type);
    EXPECT_STREQ(orsimo::average_type_name(type), text);
  }
  // Any case change, a trailing space, an empty text or another word fails, with the flag's
  // message over the cause.
  for (const char* text : {"MEAN", "Mean", "mean ", "", "avg"}) {
    auto params = orsimo::make_params(reference_point("TSS", text));
    ASSERT_FALSE(params) << text;
    EXPECT_EQ(chain(params.error()), std::string("Invalid --averageTypeBins: ") + text +
                                         " | unknown average type: " + text);
  }
  // The scale-regions command takes the same path and reports the same error.
  orsimo::ScaleRegions scale;
  scale.common.average_type_bins = "Mean";
  auto params = orsimo::make_params(scale);
  ASSERT_FALSE(params);
  EXPECT_EQ(chain(params.error()), "Invalid --averageTypeBins: Mean | unknown average type: Mean");
}

TEST(Params, ReferencePointIsCheckedFirst) {
  // With both texts invalid, only the reference-point error is reported.
  auto params = orsimo::make_params(reference_point("x", "y"));
  ASSERT_FALSE(params);
  EXPECT_EQ(chain(params.error()), "Unknown reference point: X");
}

TEST(Params, FieldsComeFromTheCommandLine) {
  orsimo::ReferencePoint point;
  orsimo::CommonArgs& c = point.common;
  c.before_region_start_length = 7;
  c.after_region_start_length = 9;
  c.bin_size = 3;
  c.min_threshold = -1.5;
  // A NaN maximum is kept as a present value rather than treated as absent.
  c.max_threshold = std::numeric_limits<double>::quiet_NaN();
  c.scale = 2.5;
  c.number_of_processors = 64;
  c.missing_data_as_zero = c.skip_zeros = c.nan_after_end = c.verbose = c.quiet = true;
  c.sort_regions = "DESCEND";
  // An unknown sort key falls back to the mean but keeps its text as typed.
  c.sort_using = "foo";
  point.reference_point = "tes";
  auto params = orsimo::make_params(point);
  ASSERT_TRUE(params);
  EXPECT_EQ(params->upstream, 7u);
  EXPECT_EQ(params->downstream, 9u);
  EXPECT_EQ(params->bin_size, 3u);
  EXPECT_EQ(params->body, 0u);
  EXPECT_EQ(params->unscaled_5_prime, 0u);
  EXPECT_EQ(params->unscaled_3_prime, 0u);
  EXPECT_EQ(params->min_threshold, -1.5);
  ASSERT_TRUE(params->max_threshold);
  EXPECT_TRUE(std::isnan(*params->max_threshold));
  EXPECT_EQ(params->scale, 2.5);
  EXPECT_EQ(params->threads, 64u);
  EXPECT_TRUE(params->missing_data_as_zero && params->skip_zeros && params->nan_after_end &&
              params->verbose && params->quiet);
  EXPECT_EQ(params->sort_regions_text, "DESCEND");
  EXPECT_EQ(params->sort_using_text, "foo");
  EXPECT_EQ(params->sort_order, orsimo::SortOrder::Descend);
  EXPECT_EQ(params->sort_key, orsimo::SortKey::Mean);
  // (7 + 9) / 3 = 16 / 3, which gives 5 whole bins.
  EXPECT_EQ(params->columns_per_sample, 5u);
  EXPECT_EQ(params->reference_point, RefPoint::Tes);

  orsimo::ScaleRegions scale;
  scale.region_body_length = 0;
  scale.unscaled_5_prime = 11;
  scale.unscaled_3_prime = 13;
  auto scaled = orsimo::make_params(scale);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->body, 0u);
  EXPECT_EQ(scaled->unscaled_5_prime, 11u);
  EXPECT_EQ(scaled->unscaled_3_prime, 13u);
  // A scale-regions run has no reference point, and the minimum threshold is absent unless given.
  EXPECT_FALSE(scaled->reference_point);
  EXPECT_FALSE(scaled->min_threshold);
  EXPECT_EQ(scaled->sort_regions_text, "keep");
  EXPECT_EQ(scaled->sort_using_text, "mean");
  EXPECT_EQ(scaled->sort_order, orsimo::SortOrder::Keep);
  EXPECT_EQ(scaled->sort_key, orsimo::SortKey::Mean);
  EXPECT_EQ(scaled->columns_per_sample, 202u);
}

TEST(Params, ThreadsAreAtLeastOne) {
  // A requested 0 is raised to 1; other counts are kept.
  for (const auto& [given, threads] :
       {std::pair<std::size_t, std::size_t>{0, 1}, {1, 1}, {64, 64}}) {
    orsimo::ScaleRegions scale;
    scale.common.number_of_processors = given;
    EXPECT_EQ(orsimo::make_params(scale)->threads, threads);
  }
}

TEST(Params, SortTextsAreRecognisedAfterAsciiLoweringAndFallBackOtherwise) {
  using orsimo::SortKey;
  using orsimo::SortOrder;
  struct Row {
    const char* sort_regions;
    const char* sort_using;
    SortOrder order;
    SortKey key;
  };
  // Known words are recognised in any case. "ascending", "asc", the empty text and "É" fall back
  // to Keep, and "region length" with a space falls back to Mean. The texts are always kept
  // verbatim.
  const Row rows[] = {
      {"ASCEND", "MAX", SortOrder::Ascend, SortKey::Max},
      {"Descend", "Min", SortOrder::Descend, SortKey::Min},
      {"No", "median", SortOrder::No, SortKey::Median},
      {"keep", "sUm", SortOrder::Keep, SortKey::Sum},
      {"NO", "Region_Length", SortOrder::No, SortKey::RegionLength},
      {"ascending", "mean", SortOrder::Keep, SortKey::Mean},
      {"asc", "average", SortOrder::Keep, SortKey::Mean},
      {"", "", SortOrder::Keep, SortKey::Mean},
      {"\xc3\x89", "region length", SortOrder::Keep, SortKey::Mean},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.sort_regions) + " / " + row.sort_using);
    orsimo::ScaleRegions scale;
    scale.common.sort_regions = row.sort_regions;
    scale.common.sort_using = row.sort_using;
    auto params = orsimo::make_params(scale);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->sort_order, row.order);
    EXPECT_EQ(params->sort_key, row.key);
    EXPECT_EQ(params->sort_regions_text, row.sort_regions);
    EXPECT_EQ(params->sort_using_text, row.sort_using);
  }
}

TEST(Params, UnusableLengthsAreRejectedAfterTheTexts) {
  // kMax is 2^63 - 1 and kAll is 2^64 - 1.
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
  const std::string too_long =
      "the upstream, downstream, body and unscaled lengths add up to more than "
      "9223372036854775807 bases";
  orsimo::ReferencePoint bad_point;
  bad_point.reference_point = "x";
  bad_point.common.bin_size = 0;
  orsimo::ReferencePoint bad_average;
  bad_average.common.average_type_bins = "y";
  bad_average.common.bin_size = 0;
  struct Row {
    const char* name;
    orsimo::Cli cli;
    std::string error;
  };
  // Arguments are upstream, downstream, body, 5' and 3' unscaled lengths and bin size. The sum
  // kMax - 3 + 0 + 1 + 1 + 1 = 2^63 - 1 is accepted, and 2^63 is rejected. kAll + 1 wraps to 0 in
  // 64 bits yet is still rejected. The last two rows have a bin size of 0, but their text errors
  // are reported first.
  const Row rows[] = {
      {"bin size 0", test_support::scale_regions_command(0, 0, 0, 0, 0, 0),
       "--binSize must be at least 1"},
      {"lengths of 2^63 - 1", test_support::scale_regions_command(kMax - 3, 0, 1, 1, 1, 1), ""},
      {"lengths of 2^63", test_support::scale_regions_command(kMax, 1, 0, 0, 0, 1), too_long},
      {"the last length past 2^63", test_support::scale_regions_command(0, 0, 0, 1, kMax, 1),
       too_long},
      {"lengths that would wrap to 0", test_support::scale_regions_command(kAll, 1, 0, 0, 0, 1),
       too_long},
      {"reference point before bin size", bad_point, "Unknown reference point: X"},
      {"average type before bin size", bad_average,
       "Invalid --averageTypeBins: y | unknown average type: y"},
  };
  for (const Row& row : rows) {
    auto params = orsimo::make_params(row.cli);
    // A success compares as the empty string, so one field covers both outcomes.
    EXPECT_EQ(params ? "" : chain(params.error()), row.error) << row.name;
  }
}

TEST(Params, ColumnsPerSampleAreTheLengthsInWholeBins) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Row {
    const char* name;
    orsimo::Cli cli;
    std::size_t columns;
  };
  orsimo::ReferencePoint point;
  // (500 + 1500 + 1000) / 10 = 300, and 2000 / 30 = 66 once the part bin is dropped. With unscaled
  // ends, 2030 / 30 = 67, and a 3000-base bin fits none. (2^63 - 1) / 2^62 = 1, while bins of 2^63
  // and above give 0.
  const Row rows[] = {
      {"reference-point defaults", point, 200},
      {"scale-regions", test_support::scale_regions_command(500, 1500, 1000, 0, 0, 10), 300},
      {"a part bin left out", test_support::scale_regions_command(500, 1500, 0, 0, 0, 30), 66},
      {"unscaled ends", test_support::scale_regions_command(500, 1500, 0, 10, 20, 30), 67},
      {"bin longer than everything",
       test_support::scale_regions_command(500, 1500, 0, 10, 20, 3000), 0},
      // Bin sizes beyond the signed range divide as the numbers they are.
      {"bin of 2^62", test_support::scale_regions_command(kMax, 0, 0, 0, 0, std::uint64_t{1} << 62),
       1},
      {"bin of 2^63", test_support::scale_regions_command(kMax, 0, 0, 0, 0, std::uint64_t{1} << 63),
       0},
      {"bin of 2^64 - 1",
       test_support::scale_regions_command(kMax, 0, 0, 0, 0,
                                           std::numeric_limits<std::uint64_t>::max()),
       0},
  };
  for (const Row& row : rows) {
    auto params = orsimo::make_params(row.cli);
    // ASSERT stops the test at the first row whose parameters fail, since the column count of an
    // error cannot be read.
    ASSERT_TRUE(params) << row.name;
    EXPECT_EQ(params->columns_per_sample, row.columns) << row.name;
  }
}

}  // namespace
