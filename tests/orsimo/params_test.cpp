#include "orsimo/src/params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using orsimo::AverageType;
using orsimo::RefPoint;

std::string chain(const platform::Error& error) {
  std::string text = error.message();
  for (const std::string& cause : error.causes()) text += " | " + cause;
  return text;
}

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
  for (const char* text : {"MEAN", "Mean", "mean ", "", "avg"}) {
    auto params = orsimo::make_params(reference_point("TSS", text));
    ASSERT_FALSE(params) << text;
    EXPECT_EQ(chain(params.error()), std::string("Invalid --averageTypeBins: ") + text +
                                         " | unknown average type: " + text);
  }
  orsimo::ScaleRegions scale;
  scale.common.average_type_bins = "Mean";
  auto params = orsimo::make_params(scale);
  ASSERT_FALSE(params);
  EXPECT_EQ(chain(params.error()), "Invalid --averageTypeBins: Mean | unknown average type: Mean");
}

TEST(Params, ReferencePointIsCheckedFirst) {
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
  c.max_threshold = std::numeric_limits<double>::quiet_NaN();
  c.scale = 2.5;
  c.number_of_processors = 64;
  c.missing_data_as_zero = c.skip_zeros = c.nan_after_end = c.verbose = c.quiet = true;
  c.sort_regions = "DESCEND";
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
  EXPECT_EQ(params->sort_regions, "DESCEND");
  EXPECT_EQ(params->sort_using, "foo");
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
  EXPECT_FALSE(scaled->reference_point);
  EXPECT_FALSE(scaled->min_threshold);
  EXPECT_EQ(scaled->sort_regions, "keep");
  EXPECT_EQ(scaled->sort_using, "mean");
}

TEST(Params, ThreadsAreAtLeastOne) {
  for (const auto& [given, threads] :
       {std::pair<std::size_t, std::size_t>{0, 1}, {1, 1}, {64, 64}}) {
    orsimo::ScaleRegions scale;
    scale.common.number_of_processors = given;
    EXPECT_EQ(orsimo::make_params(scale)->threads, threads);
  }
}

TEST(Params, UnusableSettingsAreRejected) {
  orsimo::Params params;
  params.bin_size = 0;
  EXPECT_EQ(chain(orsimo::check_params(params).error()), "--binSize must be at least 1");
  params.bin_size = 1;
  params.upstream = std::numeric_limits<std::int64_t>::max();
  EXPECT_TRUE(orsimo::check_params(params));
  params.downstream = 1;
  EXPECT_EQ(chain(orsimo::check_params(params).error()),
            "the upstream, downstream, body and unscaled lengths add up to more than "
            "9223372036854775807 bases");
  params.upstream = std::numeric_limits<std::uint64_t>::max();
  params.downstream = 1;  // would wrap to 0 unchecked
  EXPECT_FALSE(orsimo::check_params(params));
}

TEST(Params, ColumnsPerSample) {
  orsimo::Params params;
  params.upstream = 500;
  params.downstream = 1500;
  params.bin_size = 10;
  EXPECT_EQ(orsimo::columns_per_sample(params), 200);
  params.body = 1000;
  EXPECT_EQ(orsimo::columns_per_sample(params), 300);
  params.body = 0;
  params.bin_size = 30;
  EXPECT_EQ(orsimo::columns_per_sample(params), 66);
  params.unscaled_5_prime = 10;
  params.unscaled_3_prime = 20;
  EXPECT_EQ(orsimo::columns_per_sample(params), 67);
  params.bin_size = 3000;
  EXPECT_EQ(orsimo::columns_per_sample(params), 0);
  // Bin sizes beyond the signed range divide as the numbers they are.
  params.upstream = std::numeric_limits<std::int64_t>::max();
  params.downstream = params.unscaled_5_prime = params.unscaled_3_prime = 0;
  params.bin_size = std::uint64_t{1} << 62;
  EXPECT_EQ(orsimo::columns_per_sample(params), 1);
  for (const std::uint64_t huge :
       {std::uint64_t{1} << 63, std::numeric_limits<std::uint64_t>::max()}) {
    params.bin_size = huge;
    EXPECT_EQ(orsimo::columns_per_sample(params), 0);
  }
}

}  // namespace
