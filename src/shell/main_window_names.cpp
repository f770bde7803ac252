// Accessible names of the main window's controls that carry no caption of
// their own, so a screen reader can tell a user where they are.
#include "shell/main_window.h"

#include <array>
#include <utility>

namespace gb {

namespace {

// Each entry pairs an object name with an accessible name. The array size of 45 matches the number
// of entries, and any extra entry fails to compile. The two full-size views share names such as
// "Full-size view" and "Viewport", one for each view.
constexpr std::array<std::pair<const char*, const char*>, 45> kNames = {{
    {"SSPanel9", "Window background"},  {"Frame25", "Spacer"},
    {"SSTab1", "Pages"},                {"SSPanel4", "Image page"},
    {"Frame1", "Pictures"},             {"Frame14", "Picture tools"},
    {"SSPanel14", "Viewing mode"},      {"Frame3", "Picture files"},
    {"Text1", "Image to be viewed"},    {"SSPanel1", "Music page"},
    {"Frame5", "Music"},                {"Frame2", "Music player"},
    {"Frame7", "Music files"},          {"Text2", "MIDI to be played"},
    {"MMControl3", "Music device"},     {"SSPanel5", "Sound page"},
    {"Frame8", "Sound"},                {"Frame18", "Sound player"},
    {"Frame10", "Sound files"},         {"Text3", "Sound to be played"},
    {"MMControl2", "Sound device"},     {"SSPanel6", "Video page"},
    {"Frame11", "Video"},               {"Frame13", "Video files"},
    {"Frame19", "Video player"},        {"Text4", "Video to be played"},
    {"MMControl1", "Video device"},     {"SSPanel7", "CD Audio page"},
    {"Frame21", "CD Audio"},            {"Frame23", "CD player"},
    {"SSPanel13", "CD player controls"}, {"MMControl4", "CD controls"},
    {"SSPanel8", "About page"},         {"SSPanel10", "Logo changer"},
    {"SSPanel15", "Logo kinds"},        {"Frame17", "Full-size view"},
    {"SSPanel2", "Viewport"},           {"VScroll1", "Scroll up and down"},
    {"HScroll1", "Scroll left and right"}, {"SSPanel12", "View options"},
    {"Frame20", "Full-size view"},      {"SSPanel3", "Viewport"},
    {"VScroll2", "Scroll up and down"}, {"HScroll2", "Scroll left and right"},
    {"SSPanel11", "View options"},
}};

} // namespace

void nameControlsForAccessibility(Form1& form) {
    // findChild searches all descendants of the window and returns the first widget with that
    // object name. A name with no widget behind it is skipped. Only empty accessible names are
    // filled, so a name already set while building wins over this table.
    for (const auto& [name, accessible] : kNames)
        if (auto* w = form.findChild<QWidget*>(QString::fromLatin1(name));
            w && w->accessibleName().isEmpty())
            w->setAccessibleName(QString::fromLatin1(accessible));
}

} // namespace gb
