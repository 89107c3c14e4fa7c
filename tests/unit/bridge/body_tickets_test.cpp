/*
 * Checks the one-time tickets that let a web view open a body. Tickets are announced for a web
 * view label and then consumed under the same label; a second use, another label or an empty
 * ticket is refused.
 */
#include "bridge/body_tickets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::bridge {
namespace {

TEST(BodyTickets, EachAnnouncedTicketOpensOneBodyOfItsOwnWebView) {
    BodyTickets tickets;
    EXPECT_FALSE(tickets.consume("main", "a")) << "nothing announced yet";
    tickets.announce("main", {"a", "b", ""});
    EXPECT_FALSE(tickets.consume("other", "a")) << "tickets belong to one web view";
    EXPECT_FALSE(tickets.consume("main", "")) << "an empty ticket is never announced";
    EXPECT_TRUE(tickets.consume("main", "a"));
    EXPECT_FALSE(tickets.consume("main", "a")) << "a ticket is used once";
    EXPECT_TRUE(tickets.consume("main", "b"));
}

TEST(BodyTickets, KeepsABoundedNumberDroppingTheOldest) {
    BodyTickets tickets;
    std::vector<std::string> batch;
    // Two more than the limit are announced, in order, so exactly t0 and t1 must go, while t2 and
    // the newest ticket stay usable.
    for (std::size_t i = 0; i < BodyTickets::k_max_unused + 2; ++i)
        batch.push_back("t" + std::to_string(i));
    tickets.announce("main", batch);
    EXPECT_FALSE(tickets.consume("main", "t0"));
    EXPECT_FALSE(tickets.consume("main", "t1"));
    EXPECT_TRUE(tickets.consume("main", "t2"));
    EXPECT_TRUE(tickets.consume("main", "t" + std::to_string(BodyTickets::k_max_unused + 1)));
}

}  // namespace
}  // namespace velmora::bridge
