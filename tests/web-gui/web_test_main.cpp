// main() of the programs that start the web engine: the engine's set-up comes before the
// application object.
#include "gui_app.h"
#include "web/ui/web_setup.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    velq::PrepareWebEngine();
    velq::testing::GuiApp();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
