// A ZELNOR transfer of 50 records x 200 points from the gauge emulator (a separate process on a
// pseudo-terminal) into the survey: points per second, and the program's own CPU time for each
// streamed message (every thread of this process, none of the emulator's).

#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "link/Connection.h"
#include "link/PanelData.h"
#include "link/SendToGauge.h"
#include "link/TransferQueues.h"
#include "link/families/RegisterFamily_ZELNOR.h"
#include "platform/EventLoop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <sys/resource.h>

namespace {

constexpr int kRecords = 50;
constexpr int kPoints = 200;
constexpr int kComPort = 11;

// CPU seconds (user and system) of a /proc stat file: a process or one thread of this one.
double statCpuSeconds(const QString &statPath)
{
    QFile f(statPath);
    if (!f.open(QIODevice::ReadOnly)) return 0.0;
    QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0.0;
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU seconds of each named thread of this process (threads of one name added up).
std::map<std::string, double> threadCpuSeconds()
{
    std::map<std::string, double> out;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + tid + "/comm");
        if (!comm.open(QIODevice::ReadOnly)) continue;
        out[comm.readAll().trimmed().toStdString()] += statCpuSeconds(tasks + tid + "/stat");
    }
    return out;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QEventLoop *gWait = nullptr;

// Runs the event loop until done() holds, as a panel would: woken by the transfer events (see
// the event callback below) and by a slow timer, never by polling, which would count as the
// program's CPU.
bool processUntil(const std::function<bool()> &done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QEventLoop loop;
        gWait = &loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        gWait = nullptr;
    }
    return true;
}

bool gEnded = false;

void BM_ZelnorTransfer(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString link = dir.path() + QStringLiteral("/gauge");
    QProcess emulator;
    emulator.start(QStringLiteral(TESSARA_EMULATOR),
                   {"--family", "zelnor", "--type", "6", "--link", link, "--records", QString::number(kRecords),
                    "--points", QString::number(kPoints)});
    if (!emulator.waitForStarted() || !processUntil([&] { return QFileInfo::exists(link); }, 10000)) {
        state.SkipWithError("emulator did not start");
        return;
    }
    setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), link.toLocal8Bit().constData(), 1);
    APPSETTINGS_SetConnectionSettings(kComPort, 115200, 6);
    APPSETTINGS_SetGaugeOptions(6, APPSETTINGS_GetGaugeOptions());
    ZELNOR_RegisterFamily();
    PANELDATA_Init(0, 5920);
    UIUpdateTSQ_Create();
    RecXferEventTSQ_Create([] {
        RecXferEvent e;
        while (RecXferEventTSQ_ReadMessage(&e) == 0)
            if (e.eType == RECXFER_ENDED) {
                gEnded = true;
                if (gWait) gWait->quit();
            }
    });
    FileListTransferTSQ_Create({});
    SURVEYINSERT_Init();
    if (Connection_ConnectToGauge(&gAppSettings.sConnection) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
    processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; });

    double cpu = 0, wall = 0;
    const std::map<std::string, double> threads0 = threadCpuSeconds();
    const QString emulatorStat = "/proc/" + QString::number(emulator.processId()) + "/stat";
    const double emulator0 = statCpuSeconds(emulatorStat);
    for (auto _ : state) {
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuSeconds();
        SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED);
        for (int r = 0; r < kRecords; ++r) {
            gEnded = false;
            RXMSGHANDLER_RecordTransfer_Start();
            const std::string name = "R" + std::to_string(1000 + r);
            SENDTOGAUGE_GetRecordFile(name.c_str());
            if (!processUntil([] { return gEnded; })) {
                state.SkipWithError("record did not end");
                break;
            }
        }
        SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED);
        processUntil([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); });
        cpu += cpuSeconds() - cpu0;
        wall += t.elapsed() / 1000.0;
        if (SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()) != kRecords * kPoints) state.SkipWithError("points missing");
    }
    const double messages = static_cast<double>(state.iterations()) * kRecords * (1 + kPoints);
    state.counters["points_per_s"] = state.iterations() * kRecords * kPoints / wall;
    state.counters["cpu_us_per_message"] = cpu / messages * 1e6;
    // Where it goes, per thread (clock-tick resolution), and what the emulator, a single thread
    // doing one read and one write per message, costs on the same machine for comparison.
    for (const auto &[name, seconds] : threadCpuSeconds()) {
        const auto before = threads0.find(name);
        const double used = seconds - (before == threads0.end() ? 0.0 : before->second);
        state.counters["cpu_us_" + name] = used / messages * 1e6;
    }
    state.counters["emulator_cpu_us_per_message"] = (statCpuSeconds(emulatorStat) - emulator0) / messages * 1e6;

    Connection_DisconnectFromGauge();
    processUntil([] { return !Connection_GetIsConnected(); });
    SURVEYINSERT_Destroy();
    emulator.terminate();
    emulator.waitForFinished();
}

} // namespace

BENCHMARK(BM_ZelnorTransfer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QTemporaryDir home;
    setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    APPSETTINGS_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
