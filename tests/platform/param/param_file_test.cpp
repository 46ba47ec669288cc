// The parameter store's INI file: persistence, atomic saves, damaged files.

#include "output_capture.h"
#include "param_test_support.h"

#include "param_testing.h"
#include "rk_param.h"

#include <iniparser.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ParamFile = ParamStoreTest;

// The child makes the sets and leaves with _exit, which skips exit handlers and static
// destructors. Its exit status is 0 only if both sets returned 0.
TEST_F(ParamFile, SurvivesARestartOfTheProcess)
{
    use_file();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool stored = rk_param_set_int("isp.1.adjustment:fps", 25) == 0 &&
                      rk_param_set_string("isp.1.blc:hdr", "HDR2") == 0;
        _exit(stored ? 0 : 1);
    }
    int status = 0;
    // The parent waits for the child, so the file is complete before this process reads it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // This process never saw those sets: they can only come from the file.
    EXPECT_EQ(rk_param_get_int("isp.1.adjustment:fps", -1), 25);
    EXPECT_STREQ(rk_param_get_string("isp.1.blc:hdr", nullptr), "HDR2");
}

// These texts hold comment marks, quotes, brackets, a trailing backslash, leading and trailing
// blanks, and the empty text, which the INI syntax would otherwise read with a meaning of its own.
TEST_F(ParamFile, RoundTripsTextsThatTheIniSyntaxGivesMeaningTo)
{
    const char *texts[] = {"a;b=c",     "  spaced  ", "",       "say \"hi\"", "it's",
                           "#not note", "[16-235]",   "back\\", "NTSC(60HZ)", "1/30"};
    use_file();
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i)
        ASSERT_EQ(rk_param_set_string(("t:v" + std::to_string(i)).c_str(), texts[i]), 0);
    // use_file reloads the store from the file, so each get below reads what was saved rather than
    // what is held in memory.
    use_file();
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_STREQ(rk_param_get_string(("t:v" + std::to_string(i)).c_str(), nullptr), texts[i]);
    }
}

// Every line the store writes is one that iniparser reads, so the file stays an INI
// file for any reader; texts that its syntax cannot carry are escaped.
TEST_F(ParamFile, WritesEveryKeyAndTextSoThatTheyReadBackIdentically)
{
    // 3701 characters in all: 3000 x's, a line end and 700 double quotes, so one value both spans
    // lines and is mostly characters that need escaping.
    const std::string long_text = std::string(3000, 'x') + "\n" + std::string(700, '"');
    // A key of 1000 characters in total: the section "s" and a name of 998 characters.
    const std::string longest_key = "s:" + std::string(998, 'k');
    struct Case {
        std::string key;
        std::string text;
    };
    const Case cases[] = {
        {"t:line ends", "first line\nsecond line\r\nthird"},
        {"t:both quotes", "say \"hi\", it's"},
        {"t:long", long_text},
        {"t:mark", "\\:not escaped"},
        {"t:backslashes", "\\\\server\\share\\"},
        {"t:just long enough", std::string(1000, 'y')},
        {":before the first section", "top"},
        {"a b:c d", "blanks"},
        {"a;b#c\"d'e\\f\tg:[h]", "reserved characters"},
        {"[a:b", "a bracket"},
        {"a:b:c", "colons"},
        {longest_key, "long key"},
    };
    use_file();
    for (const Case &c : cases)
        ASSERT_EQ(rk_param_set_string(c.key.c_str(), c.text.c_str()), 0) << c.key;
    use_file();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const char *got = rk_param_get_string(c.key.c_str(), nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got, c.text);
    }
    // Besides the store reading its own file back, iniparser must load the saved file and find
    // every key, so the escaped lines stay valid INI.
    dictionary *ini = iniparser_load(file_path().c_str());
    ASSERT_NE(ini, nullptr) << read_file();
    for (const Case &c : cases)
        EXPECT_EQ(iniparser_find_entry(ini, c.key.c_str()), 1) << c.key;
    iniparser_freedict(ini);
}

// Comments after ';' or '#' at the start of a line, and an inline '; manual' after an unquoted
// value, must be dropped from the values.
TEST_F(ParamFile, ReadsAHandWrittenFile)
{
    write_file("; camera settings\n[isp.0.adjustment]\ncontrast = 40\n# hue\nhue = 60 ; manual\n"
               "[isp]\nscenario = normal\n");
    use_file();
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:contrast", -1), 40);
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:hue", -1), 60);
    EXPECT_STREQ(rk_param_get_string("isp:scenario", nullptr), "normal");
}

// The save is cut after 0 bytes, 1 byte, half the file and all but two bytes. Each time the set
// must fail, the file must keep its exact previous bytes and a reload must give the earlier
// values.
TEST_F(ParamFile, ACutOffWriteNeverLosesThePreviousValues)
{
    use_file();
    ASSERT_EQ(rk_param_set_int("isp.0.adjustment:contrast", 10), 0);
    ASSERT_EQ(rk_param_set_string("isp.0.blc:hdr", "close"), 0);
    const std::string whole = read_file();
    // The braces make the initializer list one of size_t, so the mixed literals and sizes deduce
    // one type.
    for (size_t cut : {size_t{0}, size_t{1}, whole.size() / 2, whole.size() - 2}) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        // Reloading before each cut starts every round from the whole file rather than from memory
        // changed by the last failed set.
        use_file();
        param_testing_cut_next_save(cut);
        capture_output([] { EXPECT_EQ(rk_param_set_int("isp.0.adjustment:contrast", 99), -1); },
                       Captured::err);
        EXPECT_EQ(read_file(), whole);
        use_file();
        EXPECT_EQ(rk_param_get_int("isp.0.adjustment:contrast", -1), 10);
        EXPECT_STREQ(rk_param_get_string("isp.0.blc:hdr", nullptr), "close");
    }
}

TEST_F(ParamFile, SavesNormallyAfterACrashLeftATemporaryFileBehind)
{
    use_file();
    ASSERT_EQ(rk_param_set_int("t:n", 1), 0);
    // Cutting after 3 bytes leaves one temporary file, just as a process killed mid-save would.
    param_testing_cut_next_save(3);
    capture_output([] { EXPECT_EQ(rk_param_set_int("t:n", 2), -1); }, Captured::err);
    ASSERT_EQ(temporaries().size(), 1u); // the crash's leftover
    // A new load and save must succeed with the leftover temporary still present.
    use_file();
    EXPECT_EQ(rk_param_set_int("t:n", 3), 0);
    use_file();
    EXPECT_EQ(rk_param_get_int("t:n", -1), 3);
}

// Each text breaks off or leaves a quote open. No value of the file may be used, not even the
// whole line before the break, and the two reads must produce a single report.
TEST_F(ParamFile, TreatsADamagedFileAsEmptyAndReportsItOnce)
{
    struct Case {
        const char *why;
        std::string text;
    };
    const Case cases[] = {
        {"cut inside a section heading", "[isp.0.adjustment]\ncontrast = \"10\"\n[isp.0.bl"},
        {"cut inside a quoted value", "[isp.0.adjustment]\ncontrast = \"10\"\nhue = \"6"},
        {"cut inside a name", "[isp.0.adjustment]\ncontrast = \"10\"\nhu"},
        {"a quoted value left open", "[isp.0.adjustment]\ncontrast = \"10\"\nhue = '60\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        write_file(c.text);
        use_file();
        int contrast = 0, hue = 0;
        const std::string report = capture_output(
                                       [&] {
                                           contrast =
                                               rk_param_get_int("isp.0.adjustment:contrast", -1);
                                           hue = rk_param_get_int("isp.0.adjustment:hue", -1);
                                       },
                                       Captured::err)
                                       .err;
        EXPECT_EQ(contrast, -1);
        EXPECT_EQ(hue, -1);
        // The report must start with "rk_param: " followed by the file's path.
        EXPECT_EQ(report.find("rk_param: " + file_path()), 0u) << report;
        // The first line end is the last character, so the report is exactly one line.
        EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
    }
}

// A set on a damaged file must succeed and write a whole file, which a later load reads without
// any report.
TEST_F(ParamFile, ReplacesADamagedFileWithAWholeOneAtTheNextSet)
{
    write_file("[isp.0.adjustment]\ncontrast = \"1");
    use_file();
    capture_output([] { EXPECT_EQ(rk_param_set_int("isp.0.adjustment:hue", 60), 0); },
                   Captured::err);
    use_file();
    EXPECT_EQ(capture_output([] { EXPECT_EQ(rk_param_get_int("isp.0.adjustment:hue", -1), 60); },
                             Captured::err)
                  .err,
              "");
}

// A missing file is not damage: reads give the default without a report, and the first set writes
// exactly one section with its quoted value.
TEST_F(ParamFile, StartsEmptyAndSilentWithoutAFileAndCreatesItAtTheFirstSet)
{
    use_file();
    const std::string said = capture_output(
                                 [] {
                                     EXPECT_EQ(rk_param_get_int("t:n", -1), -1);
                                     EXPECT_EQ(rk_param_set_int("t:n", 5), 0);
                                 },
                                 Captured::err)
                                 .err;
    EXPECT_EQ(said, "");
    EXPECT_EQ(read_file(), "[t]\nn = \"5\"\n");
}

// The directory does not exist, so both saves fail and the sets return -1. The values must still
// be readable from memory, and the two failures are reported in one line naming the path.
TEST_F(ParamFile, KeepsTheValueInMemoryAndReportsOnceWhenTheFileCannotBeWritten)
{
    use_file("missing-directory/store.ini");
    const std::string report = capture_output(
                                   [] {
                                       EXPECT_EQ(rk_param_set_int("t:n", 5), -1);
                                       EXPECT_EQ(rk_param_set_int("t:m", 6), -1);
                                   },
                                   Captured::err)
                                   .err;
    EXPECT_EQ(rk_param_get_int("t:n", -1), 5);
    EXPECT_EQ(rk_param_get_int("t:m", -1), 6);
    EXPECT_NE(report.find("missing-directory/store.ini"), std::string::npos);
    EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
}

// Mode 0600 must survive a save that replaces the file; it may not be reset to the mode a newly
// created file would get.
TEST_F(ParamFile, KeepsTheFilePermissionsWhenReplacingIt)
{
    write_file("[t]\nn = 1\n");
    ASSERT_EQ(chmod(file_path().c_str(), 0600), 0);
    use_file();
    ASSERT_EQ(rk_param_set_int("t:n", 2), 0);
    struct stat st {};
    ASSERT_EQ(stat(file_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Entries are set in an order that mixes sections. In the expected file each section's entries
// stand together, contrast comes before hue although hue was set first, and a blank line separates
// sections.
TEST_F(ParamFile, WritesSectionsWithTheirEntriesTogether)
{
    use_file();
    ASSERT_EQ(rk_param_set_int("isp.0.adjustment:hue", 1), 0);
    ASSERT_EQ(rk_param_set_int("avs:sensor_num", 2), 0);
    ASSERT_EQ(rk_param_set_int("isp.0.adjustment:contrast", 3), 0);
    ASSERT_EQ(rk_param_set_int("isp.0.adjustment.x:y", 4), 0);
    EXPECT_EQ(read_file(), "[avs]\nsensor_num = \"2\"\n\n"
                           "[isp.0.adjustment.x]\ny = \"4\"\n\n"
                           "[isp.0.adjustment]\ncontrast = \"3\"\nhue = \"1\"\n");
}

} // namespace
