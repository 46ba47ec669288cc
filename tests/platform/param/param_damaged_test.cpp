// Store files that cannot be read, and what crashed saves leave behind: nothing a
// user could still want is overwritten or left lying about.

#include "output_capture.h"
#include "param_test_support.h"

#include "param_testing.h"
#include "rk_param.h"

#include <algorithm>

#include <ctime>
#include <string>
#include <vector>

namespace {

using ParamDamaged = ParamStoreTest;

// The UTC time stamp of a kept file's name, `seconds_ahead` from now.
std::string utc_stamp(int seconds_ahead)
{
    // A negative `seconds_ahead` gives a stamp of a past second; the first test accepts the
    // current second and the two before it, so work that crosses a second boundary between keeping
    // the file and checking it still matches.
    time_t when = time(nullptr) + seconds_ahead;
    struct tm utc {};
    // gmtime_r converts to UTC regardless of the process's time zone, so the stamp can be compared
    // with the names the store gives kept files.
    gmtime_r(&when, &utc);
    char text[32];
    // The format always yields 16 characters (eight date digits, T, six time digits, Z), which the
    // first test checks.
    strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// 1024 bytes: every byte value from 0 to 255, four times over, so the text holds zero bytes, line
// ends and control characters; `+=` with a char keeps the zero bytes in the std::string.
std::string binary_garbage()
{
    std::string bytes;
    for (int round = 0; round < 4; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
    return bytes;
}

// The two sets save twice, yet exactly one copy of the damaged file may appear and the report may
// name it only once.
TEST_F(ParamDamaged, KeepsTheFileBesideItBeforeTheFirstSaveAndSaysSoOnce)
{
    struct Case {
        const char *why;
        std::string text;
    };
    const Case cases[] = {
        {"cut inside a value", "[isp.0.adjustment]\ncontrast = \"10\"\nhue = \"6"},
        {"an unclosed quote", "[isp.0.adjustment]\ncontrast = '10\nhue = \"60\"\n"},
        {"binary garbage", binary_garbage()},
        {"cut inside an escaped value", "[isp]\nnote = \"\\:first piece\\\"\n"},
        {"a syntax error", "[isp.0.adjustment]\ncontrast\n"},
    };
    // Each case has its own file name (store0.ini, store1.ini, ...), so copies kept in earlier
    // cases are never counted in a later one.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.why);
        const std::string name = "store" + std::to_string(i) + ".ini";
        write_file(c.text, name);
        use_file(name);
        // Only stderr is captured. The read gets the default -1 because a damaged file counts as
        // empty, and both sets must still succeed.
        const std::string report =
            capture_output(
                [] {
                    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:contrast", -1), -1);
                    EXPECT_EQ(rk_param_set_int("t:n", 1), 0);
                    EXPECT_EQ(rk_param_set_int("t:n", 2), 0);
                },
                Captured::err)
                .err;

        std::vector<std::string> kept;
        for (const std::string &entry : directory_entries())
            if (entry.rfind(name + ".damaged-", 0) == 0)
                kept.push_back(entry);
        ASSERT_EQ(kept.size(), 1u) << report;
        // Nine is the length of ".damaged-", so for "store0.ini" (10 characters) the stamp starts
        // at offset 19.
        const std::string stamp = kept[0].substr(name.size() + 9);
        EXPECT_EQ(stamp.size(), 16u) << stamp; // 20240131T235959Z
        EXPECT_TRUE(stamp == utc_stamp(0) || stamp == utc_stamp(-1) || stamp == utc_stamp(-2))
            << stamp << " is no UTC time of this moment";
        // The kept copy must hold the damaged bytes unchanged, zero bytes of the binary case
        // included.
        EXPECT_EQ(read_file(kept[0]), c.text);
        EXPECT_EQ(occurrences(report, "kept as " + file_path(kept[0])), 1) << report;
        // Reloading from the file shows that the second save wrote a whole file holding the last
        // value.
        use_file(name);
        EXPECT_EQ(rk_param_get_int("t:n", -1), 2);
    }
}

// The store must find a name none of the five pre-written files uses, rather than replace one of
// them.
TEST_F(ParamDamaged, NeverOverwritesAFileKeptBefore)
{
    // Files kept under the names of the next seconds hold other bytes already.
    const std::string earlier = "kept earlier";
    for (int ahead = 0; ahead < 5; ++ahead)
        write_file(earlier, "store.ini.damaged-" + utc_stamp(ahead));
    const std::string damaged = "[isp.0.adjustment]\ncontrast = \"1";
    write_file(damaged);
    use_file();
    capture_output([] { EXPECT_EQ(rk_param_set_int("t:n", 1), 0); }, Captured::err);
    int earlier_kept = 0, newly_kept = 0;
    for (const std::string &entry : directory_entries()) {
        if (entry.rfind("store.ini.damaged-", 0) != 0)
            continue;
        // Each comparison adds 1 when true, so the counts say how many files hold each text.
        earlier_kept += read_file(entry) == earlier;
        newly_kept += read_file(entry) == damaged;
    }
    EXPECT_EQ(earlier_kept, 5);
    EXPECT_EQ(newly_kept, 1);
}

// A file that parses whole is replaced by the save with no copy kept beside it.
TEST_F(ParamDamaged, AWholeFileIsNeverKeptAside)
{
    write_file("[t]\nn = 1\n");
    use_file();
    ASSERT_EQ(rk_param_set_int("t:m", 2), 0);
    for (const std::string &entry : directory_entries())
        EXPECT_EQ(entry.find(".damaged-"), std::string::npos) << entry;
}

TEST_F(ParamDamaged, TemporariesOfCrashedSavesAreRemovedAtTheNextLoad)
{
    use_file();
    ASSERT_EQ(rk_param_set_int("t:n", 1), 0);
    param_testing_cut_next_save(4); // a save that dies while writing its temporary file
    // A save cut short makes the set return -1 and leaves its temporary file behind.
    capture_output([] { EXPECT_EQ(rk_param_set_int("t:n", 2), -1); }, Captured::err);
    write_file("[t]\nn = \"", "store.ini.tmp-AbC123"); // one of an earlier crash
    // Two temporaries: the one the cut save left and the one written by hand.
    ASSERT_EQ(temporaries().size(), 2u);
    // Files that only look alike stay.
    const std::vector<std::string> others = {"store.ini.tmp-12345", "store.ini.tmp-ABCDEF.bak",
                                             "other.ini.tmp-ABCDEF", "store.ini.tmp-ABC-EF"};
    for (const std::string &other : others)
        write_file("other", other);

    // Loading again must remove both temporaries; the value is still 1, because the cut save never
    // replaced the file.
    use_file();
    EXPECT_EQ(rk_param_get_int("t:n", -1), 1);
    std::vector<std::string> left = temporaries();
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = others;
    expected.erase(expected.begin() + 2); // not a temporary of store.ini at all
    std::sort(expected.begin(), expected.end());
    // Only the look-alike names of store.ini may be left, so both real temporaries are gone and
    // none of the look-alikes was removed.
    EXPECT_EQ(left, expected);
}

} // namespace
