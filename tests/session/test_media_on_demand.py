#!/usr/bin/python3
"""session.media_on_demand: the program starts and shows its window without
loading any media library; coming to a media page loads them."""
import os

from session_harness import SessionTest, click_at, main, wait_until

# Libraries behind the media devices, as they appear in the process's map.
MEDIA_LIBRARIES = ("glimmerbox-media", "libgstreamer-1.0", "libfluidsynth", "libmpv",
                   "libcdio", "libsndfile")


def mapped(pid):
    with open(f"/proc/{pid}/maps") as maps:
        text = maps.read()
    return {lib for lib in MEDIA_LIBRARIES if lib in text}


class MediaOnDemand(SessionTest):

    def page(self, name):
        click_at(*self.main.find(role="page tab", name=name, states=("showing",)).center)

    def test_media_libraries_load_when_a_media_page_opens(self):
        self.launch()
        pid = self.session.app_proc.pid
        self.assertEqual(mapped(pid), set(),
                         "the started program has media libraries loaded")
        # The Image page works without them.
        self.page("About")
        self.assertEqual(mapped(pid), set(), "the About page loaded media libraries")
        self.page("Music")
        wait_until(lambda: mapped(pid) == set(MEDIA_LIBRARIES),
                   what="the media libraries to load once the Music page shows")


if __name__ == "__main__":
    main()
