// The game's command line: words as the program received them, the display options with the
// size completed from the standard modes, the game options, and the sound switches' text form.
#include "app/world/game/game_options.h"

#include <gtest/gtest.h>

namespace {

// The check is a round trip: split(join(words)) must equal the words, so the quoting style of the
// joined line may change freely as long as both functions change together. The cases are the ones
// quoting tends to break: inner quotes, a backslash at the end of a word, an empty word, a tab,
// and a quote or backslash standing alone.
TEST(GameOptions, ArgumentsComeBackWholeThroughTheCommandLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"-vexil", "SetFlag(1); Say(\"hi there\")", "-window"},
        {"-path", "C:\\games\\tq5\\", "-restore", "my save.tq5"},
        {"a\\\\\"b", "", "tab\there", "\"", "\\"},
    };
    for (const auto& words : cases) {
        const std::string line = JoinCommandLine(words);
        SCOPED_TRACE(line);
        EXPECT_EQ(SplitCommandLine(line), words);
    }
    // Splitting alone: blanks at either end make no empty words, and a quoted part joins the text
    // that touches it, so "b c" followed by d is the one word b cd.
    EXPECT_EQ(SplitCommandLine("  -a   \"b c\"d  "), (std::vector<std::string>{"-a", "b cd"}));
}

TEST(GameOptions, DisplayOptionsTable) {
    // What the settings hold before the command line is read. A row below that still expects 3,
    // 1024, 768 and 0 says its words changed nothing. The same object serves each row, so a parser
    // that wrote into it would carry one row's size into the next.
    GDisplayMode settings;
    settings.mRendererKind = 3;
    settings.mWidth = 1024;
    settings.mHeight = 768;
    settings.mFullScreen = 0;
    struct Case {
        std::vector<std::string> words;
        int kind, width, height, fullScreen, monitor;
    };
    // One side given alone brings the other: 800 wide takes 600, and 700 high takes 933, which is
    // 700 * 4 / 3 cut to a whole number. Zero or negative sides end at 640x480, an overflowing one
    // at kMaxScreenSide, and two usable sides stay as given, even 1000x500. A bare monitor number
    // such as -2 also changes the renderer kind to 0 and turns full screen on, while -Monitor 0
    // leaves the window mode alone.
    const Case cases[] = {
        {{}, 3, 1024, 768, 0, 0},
        {{"-width", "800"}, 3, 800, 600, 0, 0},
        {{"-height", "700"}, 3, 933, 700, 0, 0},
        {{"-width", "0"}, 3, 640, 480, 0, 0},
        {{"-width", "-5", "-height", "100"}, 3, 640, 480, 0, 0},
        {{"-width", "999999999999"}, 3, kMaxScreenSide, kMaxScreenSide, 0, 0},
        {{"-width", "1000", "-height", "500"}, 3, 1000, 500, 0, 0},
        {{"-hardware", "-2"}, 0, 1024, 768, 1, 2},
        {{"-HARDWARE"}, 2, 1024, 768, 0, 0},
        {{"hardware"}, 3, 1024, 768, 0, 0},
        {{"-software", "-Monitor", "0"}, 1, 1024, 768, 0, 0},
        {{"-fullscreen", "-window"}, 3, 1024, 768, 0, 0},
        {{"-fullscreen"}, 3, 1024, 768, 1, 0},
        // An option without its value ends the parse.
        {{"-fullscreen", "-width"}, 3, 1024, 768, 1, 0},
        {{"-unknown", "-rgb"}, 4, 1024, 768, 0, 0},
        // Another option's value that starts like a monitor number is that option's.
        {{"-frames", "-5"}, 3, 1024, 768, 0, 0},
        {{"-vexil", "-1", "-restore", "-2", "-path", "-3", "-size", "-4"}, 3, 1024, 768, 0, 0},
        {{"-frames", "-5", "-2"}, 0, 1024, 768, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const DisplayOptions options = ParseDisplayOptions(c.words, settings);
        EXPECT_EQ(options.mode.mRendererKind, c.kind);
        EXPECT_EQ(options.mode.mWidth, c.width);
        EXPECT_EQ(options.mode.mHeight, c.height);
        EXPECT_EQ(options.mode.mFullScreen, c.fullScreen);
        EXPECT_EQ(options.mode.mMonitor, c.monitor);
    }
    // The option's name holds a blank, so it has to arrive as a single word, and its letters match
    // in either case.
    const DisplayOptions placed =
        ParseDisplayOptions({"-Start X", "12", "-start y", "34"}, settings);
    EXPECT_TRUE(placed.startXGiven && placed.startYGiven);
    EXPECT_EQ(placed.startX, 12);
    EXPECT_EQ(placed.startY, 34);
}

TEST(GameOptions, GameOptionsTable) {
    struct Case {
        std::vector<std::string> words;
        int flags;
        std::string vexil, restore, paths;
        bool resTrack;
    };
    // Switches add up as bits, and a word without its dash is no option. Values are kept exactly
    // as received: the script text keeps its quotes and blanks, and "a;b" stays one string, not
    // split at the semicolon.
    const Case cases[] = {
        {{"-NOSOUND", "-nosfx"}, kDisableGlobal | kDisableSFX, "", "", "", false},
        {{"-noambient", "-nodialogue", "-nomusic"},
         kDisableAmbient | kDisableDialogue | kDisableSoundTrack,
         "",
         "",
         "",
         false},
        {{"nosound"}, 0, "", "", "", false},
        {{"-vexil", "Say(\"a b\")", "-restore", "slot 1.tq5"},
         0,
         "Say(\"a b\")",
         "slot 1.tq5",
         "",
         false},
        // "-restore" as the last word is ignored, and nothing after it is read.
        {{"-nosfx", "-restore"}, kDisableSFX, "", "", "", false},
        {{"-path", "a;b", "-ResTrack"}, 0, "", "", "a;b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const GameOptions options = ParseGameOptions(c.words);
        EXPECT_EQ(options.startupFlags, c.flags);
        EXPECT_EQ(options.startupVexil, c.vexil);
        EXPECT_EQ(options.restoreFile, c.restore);
        EXPECT_EQ(options.customPaths, c.paths);
        EXPECT_EQ(options.resourceTracking, c.resTrack);
    }
    // The project's own options go through a separate parser.
    const ProjectOptions project = ParseProjectOptions(
        {"-rasterizer", "software", "-size", "800x600", "-frames", "7", "-still"});
    EXPECT_EQ(project.rasterizer, "software");
    EXPECT_EQ(project.size, GSize(800, 600));
    EXPECT_EQ(project.frameLimit, 7);
    EXPECT_TRUE(project.stillCamera);
    // 100x100 is below the smallest accepted size, 320x200, so it counts as not given.
    EXPECT_FALSE(ParseProjectOptions({"-size", "100x100"}).sizeGiven);
}

// The text form must name each switch separately, since the loop below expects every combination
// back unchanged.
TEST(GameOptions, StartupFlagsTextForm) {
    EXPECT_EQ(StartupFlagsToString(0), "None");
    EXPECT_EQ(StartupFlagsToString(kDisableGlobal | kDisableSFX), "DisableGlobal|DisableSFX");
    EXPECT_EQ(StartupFlagsToString(31),
              "DisableGlobal|DisableAmbient|DisableSoundTrack|DisableSFX|DisableDialogue");
    // Five switches make 32 combinations, 0 to 31.
    for (int flags = 0; flags < 32; ++flags) {
        // -1 is outside that range, so a parse that reports success without writing its result is
        // caught, even for 0.
        int back = -1;
        ASSERT_TRUE(StartupFlagsFromString(StartupFlagsToString(flags), back));
        EXPECT_EQ(back, flags);
    }
    // Starting from 5 shows that a good parse replaces the old value: bits merely added to it
    // would leave a stale one behind.
    int flags = 5;
    EXPECT_TRUE(StartupFlagsFromString("disablesfx|DISABLEGLOBAL", flags));
    EXPECT_EQ(flags, kDisableSFX | kDisableGlobal);
    EXPECT_TRUE(StartupFlagsFromString("none", flags));
    EXPECT_EQ(flags, 0);
    // The first name is known and the second is not. The result must still be 5, so a failed parse
    // may not store the part it had already understood.
    flags = 5;
    EXPECT_FALSE(StartupFlagsFromString("DisableSFX|Loud", flags));
    EXPECT_EQ(flags, 5);
}

// What the program makes of its command line before it starts: every word the parsers read
// passes, in their own matching (the game's options in any case, the project's as written);
// anything else, and an option without its value, is named once; "--help" and "--version"
// count only where an option is expected, not as another option's value.
TEST(GameOptions, CommandLineCheckTable) {
    struct Case {
        std::vector<std::string> words;
        CommandLineCheck::Request request;
        std::vector<std::string> problems;
    };
    // Problems are listed in the order of the words, and none of them stops the run: a bad value
    // only falls back to the default. -room takes no value, and the word after -vexil is its text
    // even when it starts with a dash. With --help ahead of --version, help is the answer.
    const std::vector<Case> cases = {
        {{"-WINDOW",  "-Width",   "800",       "-hardware",   "-2",      "-Start X",
          "10",       "-nosound", "-Path",     "a;b",         "-vexil",  "-x",
          "-restore", "f.tq5",    "-ResTrack", "-room",       "-still",  "-frames",
          "3",        "-size",    "800x600",   "-rasterizer", "software"},
         CommandLineCheck::kRun,
         {}},
        {{"-ROOM", "foo", "-window"},
         CommandLineCheck::kRun,
         {"unknown option \"-ROOM\" ignored", "unknown option \"foo\" ignored"}},
        {{"-window", "-frames"},
         CommandLineCheck::kRun,
         {"option -frames needs its N and is ignored"}},
        {{"-bogus", "--help", "--version"},
         CommandLineCheck::kHelp,
         {"unknown option \"-bogus\" ignored"}},
        {{"-h"}, CommandLineCheck::kHelp, {}},
        {{"-Version"}, CommandLineCheck::kVersion, {}},
        {{"---help"}, CommandLineCheck::kRun, {"unknown option \"---help\" ignored"}},
        {{"-size", "0x0", "-size", "x", "-size", "800", "-rasterizer", "nonsense", "-frames", "abc",
          "-frames", "-3"},
         CommandLineCheck::kRun,
         {"option -size \"0x0\" is not a size from 320x200 to 4096x4096: ignored, the default "
          "is used",
          "option -size \"x\" is not a size from 320x200 to 4096x4096: ignored, the default is "
          "used",
          "option -size \"800\" is not a size from 320x200 to 4096x4096: ignored, the default "
          "is used",
          "option -rasterizer \"nonsense\" is not a render path (software, hardware or detect): "
          "ignored, the default is used",
          "option -frames \"abc\" is not a number of frames: ignored, the default is used",
          "option -frames \"-3\" is not a number of frames: ignored, the default is used"}},
        {{"-vexil", "--help"}, CommandLineCheck::kRun, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(JoinCommandLine(c.words));
        const CommandLineCheck check = CheckCommandLine(c.words);
        EXPECT_EQ(check.request, c.request);
        // The whole list is compared, so a changed wording, a different order or a problem named
        // twice fails the row.
        EXPECT_EQ(check.problems, c.problems);
    }
    const std::string help = CommandLineHelp();
    for (const char* listed :
         {"-restore FILE", "-size WxH", "-software, -hardware", "--help, -help, -h",
          "--version, -version", "\"-Start X\" X", "-frames N"})
        EXPECT_NE(help.find(listed), std::string::npos) << listed << "\n" << help;
    // -ResTrack is accepted by the parser and passes the check above, yet the help text must not
    // mention it.
    EXPECT_EQ(help.find("ResTrack"), std::string::npos);
}

} // namespace
