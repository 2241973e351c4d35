/*
 * Helpers for the table tests: a self-deleting temporary folder, whole-file binary reads and
 * writes, fixture lookup, and one Qt core application with an event pump for code driven by
 * timers.
 */
#include "test_support.h"

#include <QElapsedTimer>
#include <fstream>
#include <random>
#include <sstream>

namespace velq::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::random_device rd;
    // Two random numbers in the name keep concurrent test processes from sharing a folder.
    path_ = fs::temp_directory_path() /
            ("velq-tables-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload stops a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
    // Parents are created first, so tests can write into folders that do not exist yet.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

fs::path FixturePath(const std::string& name) {
    return fs::path(VELQ_TABLES_FIXTURES) / name;
}

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_tables";
    static char* argv[] = {name, nullptr};
    // Reuses an application that already exists, since Qt allows only one.
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

void Pump(int milliseconds) {
    App();
    QElapsedTimer timer;
    timer.start();
    // The do-while makes at least one pass, so Pump(0) still delivers events that are already
    // queued.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < milliseconds);
}

} // namespace velq::test
