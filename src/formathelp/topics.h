// The topics of the File Format Help window: the option's caption, the
// description shown in Label3 and the list of formats shown in Label1.
#pragma once

#include <QString>
#include <array>

namespace gb {

struct FormatTopic {
    QString caption;
    QString description;
    QString formats;
};

// In the order of the options SSOption1 to SSOption6.
const std::array<FormatTopic, 6>& formatTopics();

// The program's web site, named in the "Logo Changer" description and on the
// About page.
QString programWebsite();

} // namespace gb
