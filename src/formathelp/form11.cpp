// The File Format Help window: its controls as tabled, the topic handlers and
// the way back to the main window.
#include "formathelp/form11.h"

#include "formathelp/topics.h"

namespace gb {

// The window is built before it is sized, and the load step runs last, after every connection is
// made. Move keeps the current left and top and sets only the size, 5415 by 4755, which Form_Load
// then centres on the screen.
Form11::Form11(QWidget* mainWindow) : mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("Form11"));
    setCaption(QStringLiteral("Glimmerbox 2.01 File Format Help"));
    buildWindow();
    Move(Left(), Top(), 5415, 4755);

    // The two arrays pair up by position: option i is connected to handler i, which shows topic i.
    // Reordering one array without the other would make a button show another button's texts.
    const std::array<OptionButton*, 6> options = {SSOption1, SSOption2, SSOption3,
                                                  SSOption4, SSOption5, SSOption6};
    const std::array<void (Form11::*)(), 6> handlers = {
        &Form11::SSOption1_Click, &Form11::SSOption2_Click, &Form11::SSOption3_Click,
        &Form11::SSOption4_Click, &Form11::SSOption5_Click, &Form11::SSOption6_Click};
    for (std::size_t i = 0; i < options.size(); ++i)
        connect(options[i], &OptionButton::Click, this, handlers[i]);
    connect(SSCommand1, &CommandButton::Click, this, &Form11::SSCommand1_Click);
    // Closing the window through its frame goes through the same guarded path as Ok, so the main
    // window comes back either way.
    connect(this, &Form::QueryClose, this, &Form11::Form_QueryClose);
    // This runs after Move, so centring uses the final size; centring first would place the window
    // by the size it had before Move.
    Form_Load();
}

void Form11::buildWindow() {
    QWidget* w = client();
    SSPanel1 = place<Panel3D>(w, "SSPanel1", 60, 60, 5295, 4635);
    Frame1 = place<Frame>(SSPanel1, "Frame1", 180, 120, 4995, 4335);

    Label3 = place<Label>(Frame1, "Label3", 180, 180, 4575, 1935);
    Label3->setFont(windowFont(true));
    Label3->setBackColor(Qt::white);
    Label3->setForeColor(Qt::black);
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label3->setAccessibleDescription(QStringLiteral("Description of the chosen kind of media"));

    Frame16 = place<Frame>(Frame1, "Frame16", 180, 2160, 4575, 1215);
    // The table is a function-local static, so this reference stays valid. Its six entries line up
    // with the six options below.
    const std::array<FormatTopic, 6>& topics = formatTopics();
    SSOption1 = place<OptionButton>(Frame16, "SSOption1", 660, 240, 1095, 255);
    SSOption2 = place<OptionButton>(Frame16, "SSOption2", 660, 540, 1095, 255);
    SSOption3 = place<OptionButton>(Frame16, "SSOption3", 660, 840, 1095, 255);
    SSOption4 = place<OptionButton>(Frame16, "SSOption4", 2820, 240, 1095, 255);
    SSOption5 = place<OptionButton>(Frame16, "SSOption5", 2820, 540, 1095, 255);
    SSOption6 = place<OptionButton>(Frame16, "SSOption6", 2820, 840, 1395, 255);
    const std::array<OptionButton*, 6> options = {SSOption1, SSOption2, SSOption3,
                                                  SSOption4, SSOption5, SSOption6};
    // Captions come from the table by index, so SSOption1 gets the first topic's caption and
    // SSOption6 the sixth.
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i]->setCaption(topics[i].caption);

    Label1 = place<Label>(Frame1, "Label1", 180, 3420, 4575, 255);
    Label1->setFont(windowFont(false));
    Label1->setBackColor(Qt::white);
    Label1->setForeColor(Qt::black);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setAccessibleDescription(QStringLiteral("Formats of the chosen kind of media"));

    SSPanel2 = place<Panel3D>(Frame1, "SSPanel2", 180, 3660, 4575, 615);
    SSCommand1 = place<CommandButton>(SSPanel2, "SSCommand1", 120, 120, 4335, 375);
    SSCommand1->setCaption(QStringLiteral("&Ok"));

    // "Images" is selected, and its texts shown, whenever the window opens.
    SSOption1->setValue(true);
    // SSOption1 is selected before the constructor connects its Click handler, so setValue cannot
    // show its texts; this call does that instead.
    showTopic(0);
}

void Form11::Form_Load() {
    CenterOnScreen(*this);
}

void Form11::showTopic(int index) {
    // at() checks the index: a value outside 0 to 5, including a negative one turned into a huge
    // size_t, throws std::out_of_range instead of reading past the table.
    const FormatTopic& topic = formatTopics().at(std::size_t(index));
    Label3->setCaption(topic.description);
    Label1->setCaption(topic.formats);
}

void Form11::SSCommand1_Click() {
    // A second close (Ok pressed while the window is already going) must not
    // show the main window twice or delete this window twice.
    if (closing_)
        return;
    // The flag is set before hide and show run, so a second call that arrives while they run stops
    // at the check above.
    closing_ = true;
    hide();
    // Deletion waits for the event loop, so the rest of this method still runs on a live object.
    deleteLater();
    // mainWindow_ is a QPointer and becomes null once that widget is destroyed, so a main window
    // that is already gone is skipped instead of being used after deletion.
    if (mainWindow_)
        mainWindow_->show();
}

} // namespace gb
