#pragma once
// The parts of the running shell that command handlers reach through their context.
#include "bridge/channel_data.hpp"
#include "host/host.hpp"
#include "manifest/app_manifest.hpp"
#include "manifest/permissions/permission_gate.hpp"
#include "support/worker_pool.hpp"

namespace velmora::shell {

class Events;
class PageDelivery;
class ResourceTable;
class MenuBars;
namespace paths {
struct DirectoryEnvironment;
}

struct ShellServices {
    host::Host& host;
    manifest::PermissionGate& gate;
    support::WorkerPool& workers;
    PageDelivery& delivery;
    Events& events;
    bridge::ChannelDataQueue& channel_data;
    const manifest::AppManifest& manifest;
    ResourceTable& resources;
    MenuBars& menu_bars;
    // Where the base directories of the path plugin lie.
    const paths::DirectoryEnvironment& directories;
};

}  // namespace velmora::shell
