// The list of video devices: each node asked on a thread of its own, the list kept until the
// nodes change.
#include "DeviceList.h"
#include "V4l2Queries.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace capture {

namespace {

// The number after "video" in a node's name, or -1 for any other name.
int NodeNumber(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("^video([0-9]{1,9})$"));
    const auto m = pattern.match(QFileInfo(path).fileName());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Lists made by EnumerateDevices, by table, with the nodes there were then.
struct DeviceList {
    QStringList nodes;
    std::vector<DeviceInfo> devices;
};
std::mutex g_listsLock;
std::map<const DeviceCalls *, DeviceList> g_lists;

// Nodes whose answer is still awaited by an earlier listing: they are not asked again meanwhile.
std::mutex g_probesLock;
std::vector<QString> g_pendingProbes;

} // namespace

std::vector<DeviceInfo> EnumerateDevices(const DeviceCalls &calls, QStringList *skipped)
{
    const QStringList nodePaths = calls.nodes();
    std::vector<std::pair<int, QString>> nodes;
    for (const QString &path : nodePaths) {
        const int number = NodeNumber(path);
        if (number >= 0)
            nodes.emplace_back(number, path);
    }
    std::sort(nodes.begin(), nodes.end());

    // Each node is asked on a thread of its own: a device that hangs in open or an ioctl keeps
    // only its own thread waiting.
    struct Probe {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        bool captures = false;
        DeviceInfo info;
    };
    std::vector<std::shared_ptr<Probe>> probes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeviceAnswerMs);
    for (const auto &node : nodes) {
        auto probe = std::make_shared<Probe>();
        probe->info.path = node.second;
        probes.push_back(probe);
        {
            std::lock_guard<std::mutex> lock(g_probesLock);
            if (std::find(g_pendingProbes.begin(), g_pendingProbes.end(), node.second) != g_pendingProbes.end())
                continue; // still hanging from before: skipped at once
            g_pendingProbes.push_back(node.second);
        }
        std::thread([probe, calls] {
            const QByteArray path = probe->info.path.toLocal8Bit();
            DeviceInfo info;
            bool captures = false;
            const int fd = calls.open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                v4l2_capability cap;
                std::memset(&cap, 0, sizeof cap);
                captures = Xioctl(calls, fd, VIDIOC_QUERYCAP, &cap) == 0 && CapturesVideo(CaptureCaps(cap));
                if (captures)
                    info = {probe->info.path, FixedText(cap.card, sizeof cap.card),
                            FixedText(cap.driver, sizeof cap.driver), cap.version};
                calls.close(fd);
            }
            {
                std::lock_guard<std::mutex> lock(g_probesLock);
                g_pendingProbes.erase(std::remove(g_pendingProbes.begin(), g_pendingProbes.end(), probe->info.path),
                                      g_pendingProbes.end());
            }
            std::lock_guard<std::mutex> lock(probe->lock);
            probe->captures = captures;
            if (captures)
                probe->info = info;
            probe->finished = true;
            probe->done.notify_all();
        }).detach();
    }
    auto finished = [](Probe &p) {
        std::lock_guard<std::mutex> lock(p.lock);
        return p.finished;
    };
    for (const auto &probe : probes) {
        if (OnInterfaceThread()) {
            while (!finished(*probe) && std::chrono::steady_clock::now() < deadline)
                KeepInterfaceGoing(5);
        } else {
            std::unique_lock<std::mutex> lock(probe->lock);
            probe->done.wait_until(lock, deadline, [&] { return probe->finished; });
        }
    }
    std::vector<DeviceInfo> devices;
    for (const auto &probe : probes) {
        std::lock_guard<std::mutex> lock(probe->lock);
        if (!probe->finished) {
            if (skipped)
                *skipped << QFileInfo(probe->info.path).fileName();
        } else if (probe->captures) {
            devices.push_back(probe->info);
        }
    }
    std::lock_guard<std::mutex> lock(g_listsLock);
    g_lists[&calls] = {nodePaths, devices};
    return devices;
}

std::vector<DeviceInfo> KnownDevices(const DeviceCalls &calls)
{
    // Reading the folder opens no device: a node added or gone makes the list anew.
    const QStringList nodes = calls.nodes();
    {
        std::lock_guard<std::mutex> lock(g_listsLock);
        const auto it = g_lists.find(&calls);
        if (it != g_lists.end() && it->second.nodes == nodes)
            return it->second.devices;
    }
    return EnumerateDevices(calls);
}

void ForgetDevices(const DeviceCalls *calls)
{
    std::lock_guard<std::mutex> lock(g_listsLock);
    if (calls)
        g_lists.erase(calls);
    else
        g_lists.clear();
}

} // namespace capture
