// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's floor for start-up figures: the least a Qt 6 Widgets program
// does to show a window with as many widgets as the start window (a frame, a
// multi-line text box, six buttons, a bordered label, a hidden picture), in
// the same style. Nothing of Marne is linked; what Marne costs beyond this is
// what the project controls.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication::setStyle(QStyleFactory::create("Windows"));
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Qt floor");
    window.setFixedSize(445, 222);
    auto* frame = new QGroupBox(" Demo   ", &window);
    frame->setGeometry(0, 0, 445, 225);
    auto* text = new QPlainTextEdit("Try an option.", frame);
    text->setGeometry(188, 24, 253, 133);
    const char* captions[] = {"Done", "Clock", "Calculator", "Calendar", "Options", "Calendar2"};
    int x = 12;
    for (const char* caption : captions) {
        auto* button = new QPushButton(caption, frame);
        button->setGeometry(x, 176, 70, 25);
        x += 72;
    }
    auto* label = new QLabel("Read the text box captions", frame);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(20, 32, 157, 73);
    auto* picture = new QLabel(frame);
    picture->setGeometry(16, 168, 37, 41);
    picture->hide();
    window.show();
    return app.exec();
}
