// Finding the General MIDI SoundFont and keeping synthesizers ready.
#include "platform/devices/soundfont.h"

#include <fluidsynth.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <future>
#include <mutex>
#include <vector>

namespace gb {
namespace {

std::mutex g_mutex;
std::optional<QStringList> g_candidatesOverride;
std::vector<std::shared_ptr<GmSynth>> g_pool; // idle synthesizers
constexpr size_t kPoolSize = 2;
std::shared_future<void> g_warming; // a background load, while it runs

thread_local QString t_lastFluidError;

void fluidLog(int level, const char* message, void*) {
    // Errors are kept for the reason a user sees; the chatter is dropped.
    if (level <= FLUID_ERR)
        t_lastFluidError = QString::fromUtf8(message);
}

void installFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, fluidLog, nullptr);
    });
}

QStringList systemCandidates() {
    QStringList files{QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
                      QStringLiteral("/usr/share/sounds/sf3/default-GM.sf3")};
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& dir : dataDirs) {
        for (const QString& sub : {QStringLiteral("sounds/sf2"), QStringLiteral("sounds/sf3"),
                                   QStringLiteral("soundfonts")}) {
            const QDir folder(dir + QLatin1Char('/') + sub);
            const QStringList names = folder.entryList({QStringLiteral("*.sf2"), QStringLiteral("*.sf3")},
                                                       QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
            for (const QString& name : names)
                files << folder.filePath(name);
        }
    }
    return files;
}

} // namespace

QString missingSoundFontMessage() {
    return QStringLiteral("No General MIDI SoundFont is installed, so MIDI music cannot be played. Install one, "
                          "for example the package timgm6mb-soundfont or fluid-soundfont-gm.");
}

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
        const QFileInfo info(file);
        if (info.isFile() && info.isReadable() && info.size() > 0)
            return info.canonicalFilePath();
    }
    return Expected<QString>::failure(missingSoundFontMessage());
}

void GmSynth::prepareInBackground() {
    std::lock_guard lock(g_mutex);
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
    fluid_settings_setstr(s->settings_, "player.timing-source", "sample");
    fluid_settings_setint(s->settings_, "synth.cpu-cores", 1);
    s->synth_ = new_fluid_synth(s->settings_);
    if (!s->synth_)
        return Result::failure(QStringLiteral("The MIDI synthesizer could not be set up."));
    t_lastFluidError.clear();
    if (fluid_synth_sfload(s->synth_, font->toLocal8Bit().constData(), 1) == FLUID_FAILED) {
        QString why = t_lastFluidError.isEmpty() ? QStringLiteral("it could not be read") : t_lastFluidError;
        return Result::failure(QStringLiteral("The SoundFont %1 could not be loaded: %2.").arg(*font, why));
    }
    return s;
}

void GmSynth::giveBack(std::shared_ptr<GmSynth> synth) {
    if (!synth)
        return;
    fluid_synth_system_reset(synth->synth_);
    std::lock_guard lock(g_mutex);
    if (g_pool.size() < kPoolSize)
        g_pool.push_back(std::move(synth));
}

GmSynth::~GmSynth() {
    if (synth_)
        delete_fluid_synth(synth_);
    if (settings_)
        delete_fluid_settings(settings_);
}

} // namespace gb
