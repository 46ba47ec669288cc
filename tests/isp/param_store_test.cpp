// The parameter store's behaviour within one process, in memory.

#include "param_test_support.h"

#include "fault_inject.h"
#include "rk_param.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using ParamStore = ParamStoreTest;

// A default is handed back as given: the string default comes back as the very same pointer.
TEST_F(ParamStore, AnswersTheDefaultForAKeyNeverStored)
{
    static const char kFallback[] = "fallback";
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:contrast", -1), -1);
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:contrast", 30), 30);
    EXPECT_EQ(rk_param_get_string("isp.0.blc:hdr", nullptr), nullptr);
    EXPECT_EQ(rk_param_get_string("isp.0.blc:hdr", kFallback), kFallback);
}

// The last set wins, even across int sets, and an int value can be read back as its decimal text
// "-7".
TEST_F(ParamStore, ReturnsWhatTheLastSetOfAKeyStored)
{
    EXPECT_EQ(rk_param_set_int("isp.0.adjustment:fps", 25), 0);
    EXPECT_EQ(rk_param_set_int("isp.0.adjustment:fps", -7), 0);
    EXPECT_EQ(rk_param_set_string("isp.0.blc:hdr", "HDR2"), 0);
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:fps", 30), -7);
    EXPECT_STREQ(rk_param_get_string("isp.0.blc:hdr", nullptr), "HDR2");
    EXPECT_STREQ(rk_param_get_string("isp.0.adjustment:fps", nullptr), "-7");
}

// Only whole decimal text within the 32-bit range is read, with an optional "+". Overflow,
// trailing text, a leading blank, hex, an empty text and a fraction all answer the default -5.
// INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int.
TEST_F(ParamStore, ReadsOnlyWholeDecimal32BitIntegers)
{
    struct Case {
        const char *stored;
        int expected;
    };
    const Case cases[] = {
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"+12", 12},
        {"2147483648", -5},
        {"12abc", -5},
        {" 12", -5},
        {"0x10", -5},
        {"", -5},
        {"1.5", -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(rk_param_set_string("t:value", c.stored), 0);
        EXPECT_EQ(rk_param_get_int("t:value", -5), c.expected);
    }
}

// Changing the caller's buffer after the set must not change the stored text.
TEST_F(ParamStore, TakesTheTextByCopy)
{
    char buffer[] = "mirror";
    ASSERT_EQ(rk_param_set_string("isp.0.video_adjustment:image_flip", buffer), 0);
    buffer[0] = 'X';
    EXPECT_STREQ(rk_param_get_string("isp.0.video_adjustment:image_flip", nullptr), "mirror");
}

// Pointers handed out earlier must still read their old texts after the key is set twice more,
// including to a longer text.
TEST_F(ParamStore, KeepsHandedOutTextValidAcrossLaterSets)
{
    ASSERT_EQ(rk_param_set_string("isp:scenario", "normal"), 0);
    const char *first = rk_param_get_string("isp:scenario", nullptr);
    ASSERT_EQ(rk_param_set_string("isp:scenario", "custom1"), 0);
    const char *second = rk_param_get_string("isp:scenario", nullptr);
    ASSERT_EQ(rk_param_set_string("isp:scenario", "a much longer scenario name than before"), 0);
    EXPECT_STREQ(first, "normal");
    EXPECT_STREQ(second, "custom1");
}

TEST_F(ParamStore, FoldsKeysToLowerCase)
{
    ASSERT_EQ(rk_param_set_int("ISP.0.Adjustment:Contrast", 40), 0);
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:contrast", -1), 40);
}

// Each listed key must be refused by all four calls: sets return -1 and gets answer their default.
// The long key is "s:" followed by 999 characters, 1001 in all.
TEST_F(ParamStore, RefusesOnlyKeysThatCannotBeKeysOfItsFile)
{
    const std::string too_long = std::string("s:") + std::string(999, 'k');
    struct Case {
        const char *key;
        const char *why; // how an INI file would read it back: as another key, or none
    };
    const Case cases[] = {
        {nullptr, "no key"},
        {"", "no key"},
        {"nosection", "every key of the file names a section, if an empty one"},
        {"section:", "an empty entry name"},
        {"a:b=c", "'=' ends the entry name"},
        {"a]:b", "']' ends the section heading"},
        {"a :b", "blanks around a section name are dropped"},
        {"a: b", "blanks around an entry name are dropped"},
        {"a:b\t", "blanks around an entry name are dropped"},
        {"a:;b", "a line that starts with ';' is a comment"},
        {"a:#b", "a line that starts with '#' is a comment"},
        {"a:b\nc", "a line end"},
        {too_long.c_str(), "longer than a line leaves room for"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(rk_param_set_int(c.key, 1), -1);
        EXPECT_EQ(rk_param_set_string(c.key, "x"), -1);
        EXPECT_EQ(rk_param_get_int(c.key, -1), -1);
        EXPECT_EQ(rk_param_get_string(c.key, nullptr), nullptr);
    }
}

// Line ends, quotes, backslashes, an empty text and a 5000-character text must all come back byte
// for byte. A null text is refused and leaves the last stored text, texts[7], in place.
TEST_F(ParamStore, StoresEveryTextExactly)
{
    const std::string long_text(5000, 'v');
    const char *texts[] = {
        "line\nend", "carriage\rreturn", "both \" and '",    "\r\n\n",
        "",          long_text.c_str(),  "\\:looks escaped", "ends in a backslash\\"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        ASSERT_EQ(rk_param_set_string("t:value", text), 0);
        EXPECT_STREQ(rk_param_get_string("t:value", nullptr), text);
    }
    EXPECT_EQ(rk_param_set_string("t:value", nullptr), -1);
    EXPECT_STREQ(rk_param_get_string("t:value", nullptr), texts[7]);
}

// Armed set failures return their armed codes and leave the store as it was: n keeps 1 and s stays
// absent.
TEST_F(ParamStore, AFailedSetStoresNothingAndReturnsTheArmedCode)
{
    ASSERT_EQ(rk_param_set_int("t:n", 1), 0);
    fault_inject("rk_param_set_int", 7);
    fault_inject("rk_param_set_string", 8);
    EXPECT_EQ(rk_param_set_int("t:n", 2), 7);
    EXPECT_EQ(rk_param_set_string("t:s", "x"), 8);
    EXPECT_EQ(rk_param_get_int("t:n", -1), 1);
    EXPECT_EQ(rk_param_get_string("t:s", nullptr), nullptr);
}

// Each armed get failure answers the caller's default. The third get answers 1 again, so the armed
// failure affected only the first get.
TEST_F(ParamStore, AFailedGetAnswersTheDefault)
{
    ASSERT_EQ(rk_param_set_int("t:n", 1), 0);
    fault_inject("rk_param_get_int", -1);
    fault_inject("rk_param_get_string", -1);
    EXPECT_EQ(rk_param_get_int("t:n", 42), 42);
    EXPECT_STREQ(rk_param_get_string("t:n", "dflt"), "dflt");
    EXPECT_EQ(rk_param_get_int("t:n", 42), 1);
}

// Four threads run 12 rounds each. Every round sets a key of its own and contends on
// "shared:last". After reloading from the file, each own key must hold its round number, and
// "shared:last" must exist.
TEST_F(ParamStore, KeepsEveryValueWhenThreadsSetAndGetAtOnce)
{
    use_file();
    constexpr int kThreads = 4;
    constexpr int kRounds = 12;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kRounds; ++i) {
                std::string key = "thread." + std::to_string(t) + ":n" + std::to_string(i);
                rk_param_set_int(key.c_str(), i);
                rk_param_set_string("shared:last", key.c_str());
                rk_param_get_string("shared:last", nullptr);
                rk_param_get_int(key.c_str(), -1);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    use_file(); // read everything back from the file, as the next process would
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRounds; ++i) {
            std::string key = "thread." + std::to_string(t) + ":n" + std::to_string(i);
            ASSERT_EQ(rk_param_get_int(key.c_str(), -1), i) << key;
        }
    EXPECT_NE(rk_param_get_string("shared:last", nullptr), nullptr);
}

} // namespace
