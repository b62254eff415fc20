#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {
std::string gHome;
std::string gDataHome;
} // namespace

const std::string &TempHome() { return gHome; }
const std::string &DataHome() { return gDataHome; }
std::string AppDataFolder() { return gDataHome + "/TessaraV5"; }

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ArtifactsFolder()
{
    QString folder;
    if (const char *env = std::getenv("TESSARA_ARTIFACTS"); env && *env)
        folder = QString::fromLocal8Bit(env);
#ifdef TESSARA_EXE
    else
        folder = QFileInfo(QStringLiteral(TESSARA_EXE)).absolutePath() + QStringLiteral("/artifacts");
#else
    else
        folder = QDir::currentPath() + QStringLiteral("/artifacts");
#endif
    QDir().mkpath(folder);
    return folder.toStdString();
}

} // namespace testsupport

int main(int argc, char **argv)
{
    QTemporaryDir home;
    home.setAutoRemove(true);
    testsupport::gHome = QDir::cleanPath(home.path()).toStdString();
    testsupport::gDataHome = testsupport::gHome + "/.local/share";
    QDir().mkpath(QString::fromStdString(testsupport::gHome + "/Documents"));
    setenv("HOME", testsupport::gHome.c_str(), 1);
    setenv("XDG_DATA_HOME", testsupport::gDataHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (testsupport::gHome + "/.config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (testsupport::gHome + "/Documents").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", testsupport::gHome.c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
