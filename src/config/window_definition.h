#pragma once

// One window's definition: every keyed setting the shell knows, as data. A
// default-constructed definition holds the values a window gets when its
// definition leaves a setting out.

#include "url/url.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tallygrove {

// The view's start address: a page on the network, a page packaged with the
// program, or an address on one of the shell's custom protocols.
struct ExternalAddress {
    Url url;
};
struct PackagedPage {
    std::string path;
};
struct CustomProtocolAddress {
    Url url;
};
using StartAddress = std::variant<ExternalAddress, PackagedPage, CustomProtocolAddress>;

struct LogicalPoint {
    double x { 0 };
    double y { 0 };
};

struct Rgba {
    std::uint8_t red { 0 };
    std::uint8_t green { 0 };
    std::uint8_t blue { 0 };
    std::uint8_t alpha { 255 };
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { Default, FluentOverlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class PreventOverflow { Enabled, WithMargin };

struct WindowDefinition {
    std::string label { "main" };
    bool create { true };
    StartAddress url { PackagedPage { "index.html" } };
    std::string title { "Untitled window" };
    double width { 800.0 };
    double height { 600.0 };
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<double> x;
    std::optional<double> y;
    bool center { false };
    bool resizable { true };
    bool maximizable { true };
    bool minimizable { true };
    bool closable { true };
    bool decorations { true };
    bool visible { true };
    bool focus { true };
    bool focusable { true };
    bool fullscreen { false };
    bool maximized { false };
    bool shadow { true };
    bool drag_drop_enabled { true };
    bool zoom_hotkeys_enabled { false };
    std::optional<bool> devtools;
    bool javascript_disabled { false };
    bool general_autofill_enabled { true };
    bool incognito { false };
    std::optional<std::string> data_directory;
    std::optional<std::string> user_agent;
    std::optional<std::string> additional_browser_args;
    std::optional<std::string> proxy_url;
    std::optional<Theme> theme;
    std::optional<Rgba> background_color;
    bool use_https_scheme { false };

    bool always_on_bottom { false };
    bool always_on_top { false };
    bool visible_on_all_workspaces { false };
    bool content_protected { false };
    bool skip_taskbar { false };
    bool transparent { false };
    bool hidden_title { false };
    bool accept_first_mouse { false };
    bool browser_extensions_enabled { false };
    bool disable_input_accessory_view { false };

    std::optional<PreventOverflow> prevent_overflow;
    std::optional<std::string> window_classname;
    std::optional<LogicalPoint> traffic_light_position;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> window_effects;
    std::optional<std::string> parent;
    std::optional<BackgroundThrottling> background_throttling;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    std::optional<std::string> activity_name;
    std::optional<std::string> created_by_activity_name;
    std::optional<std::string> requested_by_scene_identifier;

    TitleBarStyle title_bar_style { TitleBarStyle::Visible };
    ScrollBarStyle scroll_bar_style { ScrollBarStyle::Default };
    bool allow_link_preview { true };
};

}
