#pragma once
// The one GUI application of a test process (offscreen unless the environment says
// otherwise). Never destroyed: tearing the GUI down after main() has returned crashes inside
// Qt.
#include <QApplication>

namespace velq::testing {

inline QApplication& GuiApp() {
    static int argc = 1;
    static char name[] = "velq_gui_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace velq::testing
