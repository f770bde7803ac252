// Finding the General MIDI SoundFont and keeping synthesizers ready.
#include "platform/devices/soundfont.h"

#include "platform/host_names.h"

#include <fluidsynth.h>

#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <vector>

namespace gb {
namespace {

namespace fs = std::filesystem;

// Guards the override, the pool and g_warming. Waits on g_warming happen outside it, because the
// background load itself takes this lock in takeNew and giveBack.
std::mutex g_mutex;
std::optional<QStringList> g_candidatesOverride;
// Holds at most kPoolSize synthesizers; giveBack drops any beyond that.
std::vector<std::shared_ptr<GmSynth>> g_pool; // idle synthesizers
constexpr size_t kPoolSize = 2;
// Valid from prepareInBackground until a waiter in take or setSoundFontCandidatesForTesting resets
// it to empty.
std::shared_future<void> g_warming; // a background load, while it runs

// Per thread, so a load on the background thread cannot overwrite the error read by a load on
// another thread; takeNew clears it before loading and reads it after, on the same thread.
thread_local QString t_lastFluidError;

void fluidLog(int level, const char* message, void*) {
    // Errors are kept for the reason a user sees; the chatter is dropped.
    if (level <= FLUID_ERR)
        t_lastFluidError = QString::fromUtf8(message);
}

// call_once makes sure that two first loads on different threads install the handlers only once.
void installFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, fluidLog, nullptr);
    });
}

// The fonts in one folder, by name without regard to case. Names are kept
// as host path text, so a font whose name is not UTF-8 still loads.
QStringList fontsIn(const fs::path& folder) {
    QStringList files;
    std::error_code ec;
    // With the error_code form, a missing folder sets ec and gives an empty list, and an error
    // partway through ends the walk.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const QString ext = hostPathText(it->path().extension()).toLower();
        if (ext == QLatin1String(".sf2") || ext == QLatin1String(".sf3"))
            files << hostPathText(it->path());
    }
    // A fixed order that ignores case, so each scan offers the same font first.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return files;
}

QStringList systemCandidates() {
    // The two default-GM paths come before any folder scan, so they are tried first.
    QStringList files{QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
                      QStringLiteral("/usr/share/sounds/sf3/default-GM.sf3")};
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& dir : dataDirs)
        for (const char* sub : {"sounds/sf2", "sounds/sf3", "soundfonts"})
            files << fontsIn(hostPathFromText(dir) / sub);
    return files;
}

} // namespace

QString missingSoundFontMessage() {
    return QStringLiteral("No General MIDI SoundFont is installed, so MIDI music cannot be played. Install one, "
                          "for example the package timgm6mb-soundfont or fluid-soundfont-gm.");
}

// Waits for a running background load first, so that load cannot return a synthesizer for the old
// list into the pool after it is cleared.
void setSoundFontCandidatesForTesting(std::optional<QStringList> files) {
    std::shared_future<void> warming;
    {
        std::lock_guard lock(g_mutex);
        warming = std::exchange(g_warming, {});
    }
    if (warming.valid())
        warming.wait();
    std::lock_guard lock(g_mutex);
    g_candidatesOverride = std::move(files);
    g_pool.clear();
}

Expected<QString> findSoundFont() {
    QStringList candidates;
    {
        std::lock_guard lock(g_mutex);
        candidates = g_candidatesOverride ? *g_candidatesOverride : QStringList();
        if (!g_candidatesOverride)
            candidates = systemCandidates();
    }
    for (const QString& file : candidates) {
        const fs::path path = hostPathFromText(file);
        std::error_code ec;
        // The !ec test follows file_size because that call returns (uintmax_t)-1 on error, which
        // passes the > 0 test.
        if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec &&
            std::ifstream(path, std::ios::binary).is_open()) {
            // The canonical path lets one font reached by two paths match a pooled synthesizer's
            // fontPath; if canonical fails, the path as given is used.
            const fs::path canonical = fs::canonical(path, ec);
            return hostPathText(ec ? path : canonical);
        }
    }
    return Expected<QString>::failure(missingSoundFontMessage());
}

void GmSynth::prepareInBackground() {
    std::lock_guard lock(g_mutex);
    // Starts at most one warm load, and none when a synthesizer is already idle.
    if (!g_pool.empty() || g_warming.valid())
        return;
    g_warming = std::async(std::launch::async, [] {
                    auto synth = takeNew();
                    if (synth)
                        giveBack(std::move(synth).value());
                }).share();
}

Expected<std::shared_ptr<GmSynth>> GmSynth::take() {
    std::shared_future<void> warming;
    {
        std::lock_guard lock(g_mutex);
        warming = g_warming;
    }
    // Waiting first lets the warmed synthesizer reach the pool before takeNew looks there, so a
    // second copy of the font is not loaded.
    if (warming.valid()) {
        warming.wait();
        std::lock_guard lock(g_mutex);
        g_warming = {};
    }
    return takeNew();
}

Expected<std::shared_ptr<GmSynth>> GmSynth::takeNew() {
    using Result = Expected<std::shared_ptr<GmSynth>>;
    const auto font = findSoundFont();
    if (!font)
        return Result::failure(font.reason());
    {
        std::lock_guard lock(g_mutex);
        // Only a synthesizer with the same font path is reused; one loaded with another font stays
        // idle.
        for (auto it = g_pool.begin(); it != g_pool.end(); ++it) {
            if ((*it)->fontPath() == *font) {
                auto synth = std::move(*it);
                g_pool.erase(it);
                return synth;
            }
        }
    }
    installFluidLog();
    std::shared_ptr<GmSynth> s(new GmSynth);
    s->font_ = *font;
    s->settings_ = new_fluid_settings();
    if (!s->settings_)
        return Result::failure(QStringLiteral("The MIDI synthesizer could not be set up."));
    fluid_settings_setnum(s->settings_, "synth.sample-rate", kSampleRate);
    // Sample timing makes the player follow the frames rendered rather than the wall clock, so
    // rendering at any pace keeps the song's tempo.
    fluid_settings_setstr(s->settings_, "player.timing-source", "sample");
    fluid_settings_setint(s->settings_, "synth.cpu-cores", 1);
    s->synth_ = new_fluid_synth(s->settings_);
    // On these early returns the GmSynth is destroyed with whatever it had already created, and
    // its destructor frees that.
    if (!s->synth_)
        return Result::failure(QStringLiteral("The MIDI synthesizer could not be set up."));
    t_lastFluidError.clear();
    if (fluid_synth_sfload(s->synth_, hostPathBytes(hostPathFromText(*font)).c_str(), 1) ==
        FLUID_FAILED) {
        QString why = t_lastFluidError.isEmpty() ? QStringLiteral("it could not be read") : t_lastFluidError;
        return Result::failure(QStringLiteral("The SoundFont %1 could not be loaded: %2.")
                                   .arg(readableName(*font), why));
    }
    return s;
}

void GmSynth::giveBack(std::shared_ptr<GmSynth> synth) {
    if (!synth)
        return;
    fluid_synth_system_reset(synth->synth_);
    // The reset silences the voices but not the reverb and chorus, which
    // would ring into the next song for a few hundred milliseconds: run
    // them out here, in silence.
    float block[2 * 1024];
    // Runs out the effects for at most two seconds' worth of frames at kSampleRate, in blocks of
    // 1024, and stops at the first block whose peak is below 1e-5.
    for (int rendered = 0; rendered < 2 * kSampleRate; rendered += 1024) {
        fluid_synth_write_float(synth->synth_, 1024, block, 0, 2, block, 1, 2);
        float peak = 0;
        for (float v : block)
            peak = std::max(peak, std::abs(v));
        if (peak < 1e-5f)
            break;
    }
    std::lock_guard lock(g_mutex);
    // When the pool is full, the synthesizer is not kept and is freed once its last owner lets go.
    if (g_pool.size() < kPoolSize)
        g_pool.push_back(std::move(synth));
}

// Each handle is checked on its own because takeNew can fail after creating the settings but
// before creating the synth.
GmSynth::~GmSynth() {
    if (synth_)
        delete_fluid_synth(synth_);
    if (settings_)
        delete_fluid_settings(settings_);
}

} // namespace gb
