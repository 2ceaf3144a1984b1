// When a window counts as standing where it was told to: each expectation
// against windows that meet it and windows that do not yet.

#include "shell/geometry_settling.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tallygrove::shell;

namespace {

ObservedGeometry mapped_at(PhysicalPosition position, PhysicalSize size)
{
    return { true, position, size, false, false };
}

struct SettlingCase {
    std::string name;
    std::function<void(GeometrySettling&)> expect;
    ObservedGeometry observed;
    bool settled;
};

}

TEST(GeometrySettling, NothingAskedForIsSettledAlready)
{
    GeometrySettling settling;
    EXPECT_FALSE(settling.is_settling());
    EXPECT_TRUE(settling.settled_by({}));
}

TEST(GeometrySettling, EachExpectationAgainstWhatTheWindowSystemShows)
{
    PhysicalPosition asked_position { 300, 200 };
    PhysicalSize asked_size { 1000, 700 };
    auto position_and_size = [&](GeometrySettling& s) {
        s.expect_mapped();
        s.expect_position(asked_position);
        s.expect_size(asked_size);
    };
    auto maximized_record = [&](GeometrySettling& s) {
        position_and_size(s);
        s.expect_maximized();
        s.expect_fullscreen(Fullscreen::Off);
    };
    ObservedGeometry unmapped { false, asked_position, asked_size, false, false };
    ObservedGeometry maximized { true, { 0, 0 }, { 3840, 2135 }, true, false };
    ObservedGeometry fullscreen { true, { 0, 0 }, { 3840, 2160 }, false, true };

    std::vector<SettlingCase> cases {
        { "mapped at last", [](auto& s) { s.expect_mapped(); }, mapped_at({ 5, 5 }, { 1, 1 }), true },
        { "not mapped yet", [](auto& s) { s.expect_mapped(); }, unmapped, false },
        { "where and as large as asked", position_and_size, mapped_at(asked_position, asked_size), true },
        { "there, but not mapped", position_and_size, unmapped, false },
        { "still at the default place", position_and_size, mapped_at({ 0, 0 }, asked_size), false },
        { "a pixel off", position_and_size, mapped_at({ 301, 200 }, asked_size), false },
        { "moved, not resized yet", position_and_size, mapped_at(asked_position, { 1280, 800 }), false },
        { "maximized: its size is the manager's", maximized_record, maximized, true },
        { "moved and sized, not maximized yet", maximized_record, mapped_at(asked_position, asked_size), false },
        { "fullscreen: its place is the manager's", [](auto& s) { s.expect_position({ 9, 9 }); s.expect_fullscreen(Fullscreen::On); },
            fullscreen, true },
        { "fullscreen asked, window still framed", [](auto& s) { s.expect_fullscreen(Fullscreen::On); },
            mapped_at({ 0, 0 }, { 1280, 800 }), false },
        { "fullscreen off asked, still fullscreen", [](auto& s) { s.expect_fullscreen(Fullscreen::Off); },
            fullscreen, false },
        { "fullscreen off asked and off", [](auto& s) { s.expect_fullscreen(Fullscreen::Off); },
            mapped_at({ 0, 0 }, { 1280, 800 }), true },
        { "maximize asked, window only fullscreen", [](auto& s) { s.expect_maximized(); }, fullscreen, false },
    };
    for (auto const& c : cases) {
        GeometrySettling settling;
        c.expect(settling);
        EXPECT_TRUE(settling.is_settling()) << c.name;
        EXPECT_EQ(settling.settled_by(c.observed), c.settled) << c.name;
        // Once settled nothing is expected any more; until then all of it still is.
        EXPECT_EQ(settling.is_settling(), !c.settled) << c.name;
    }
}

TEST(GeometrySettling, SettlesOnTheFirstMatchingReportAndGivingUpForgetsAll)
{
    GeometrySettling settling;
    settling.expect_mapped();
    settling.expect_position({ 40, 60 });
    EXPECT_FALSE(settling.settled_by({ false, { 40, 60 }, {}, false, false }));
    EXPECT_FALSE(settling.settled_by({ true, { 0, 0 }, {}, false, false }));
    EXPECT_TRUE(settling.settled_by({ true, { 40, 60 }, {}, false, false }));
    EXPECT_FALSE(settling.is_settling());

    settling.expect_size({ 10, 10 });
    settling.give_up();
    EXPECT_FALSE(settling.is_settling());
    EXPECT_TRUE(settling.settled_by({}));
}
