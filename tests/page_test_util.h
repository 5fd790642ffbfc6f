// Helpers of the page and statistics tests: date masking and comparison with
// expected files under tests/expected/.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "support/test_support.h"

// Dates and times of the moment of writing become fixed texts.
inline std::string mask_dates(const std::string &text)
{
    static const std::regex date(R"(\b\d\d/\d\d/\d\d\d\d\b)");
    static const std::regex time(R"(TIME: \d\d:\d\d:\d\d)");
    std::string out = std::regex_replace(text, date, "MM/DD/YYYY");
    out = std::regex_replace(out, time, "TIME: hh:mm:ss");
    return out;
}

// Compares a text with tests/expected/<relative>. With KAL_UPDATE_EXPECTED=1
// in the environment the expected file is written instead.
inline void expect_matches_file(const std::string &actual, const std::string &relative)
{
    auto path = test_source_dir() / "expected" / relative;
    if (const char *update = getenv("KAL_UPDATE_EXPECTED"); update && *update == '1') {
        write_file(path, actual);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "missing expected file " << path;
    std::string expected = read_file(path);
    EXPECT_EQ(expected, actual) << "differs from " << path;
}

// Reads a file that a stream wrote (after closing it).
inline std::string close_and_read(FILE *&stream, const std::string &path)
{
    if (stream)
        fclose(stream);
    stream = nullptr;
    return read_file(path);
}
