#pragma once
// The response channel: how a success reply reaches the page on the post-message transport.
// Small bodies go straight into the script; large ones wait in the channel-data queue and the
// script has the page fetch them as an ordinary call.
#include <cstdint>
#include <string>

#include "bridge/channel_data.hpp"

namespace velmora::bridge {

std::string response_channel_script(std::uint32_t callback, ChannelData body,
                                    ChannelDataQueue& queue);

}  // namespace velmora::bridge
