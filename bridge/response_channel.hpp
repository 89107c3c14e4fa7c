#pragma once
// The response channel: how a success reply reaches the page on the post-message transport.
// Small bodies go straight into the script; large ones wait in the channel-data queue and the
// script has the page fetch them as an ordinary call. Page channels deliver their messages the
// same way.
#include <cstdint>
#include <string>

#include "bridge/channel_data.hpp"

namespace velmora::bridge {

// Where a success body goes on the response channel: into the reply itself when it is small,
// otherwise into the queue, kept for the current document of `webview_label`, under `data_id`;
// or nowhere when that document's queue is full, and the call then fails with the queue's
// refusal (k_channel_data_full).
struct PlacedBody {
    enum class Place { Inline, Queued, Refused };
    Place place = Place::Inline;
    std::uint32_t data_id = 0;  // Place::Queued
    ChannelData body;           // Place::Inline
};
PlacedBody place_response_body(ChannelData body, ChannelDataQueue& queue,
                               const std::string& webview_label);

// The script that hands a success body to the page: `callback` with the body, or with what the
// page fetches for it; `error` with the refusal when the queue is full.
std::string response_channel_script(std::uint32_t callback, std::uint32_t error, ChannelData body,
                                    ChannelDataQueue& queue, const std::string& webview_label);

// Message `index` of the page channel whose callback is `channel`: written into the script under
// the same limits or when the document's queue is full, otherwise queued and fetched by the page.
std::string page_channel_script(std::uint32_t channel, std::uint32_t index, ChannelData message,
                                ChannelDataQueue& queue, const std::string& webview_label);

// Tells the page channel that no message after `next_index` - 1 will come.
std::string page_channel_end_script(std::uint32_t channel, std::uint32_t next_index);

}  // namespace velmora::bridge
