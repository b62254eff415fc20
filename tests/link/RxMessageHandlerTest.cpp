/*
 * Tests that the receive handler passes each frame waiting on the receive queue to the decoder
 * registered for the connected gauge type. The queue is drained even when no decoder is
 * registered, and types outside the table are refused. The template decoder logs its tag, the
 * type, the frame's first byte and the sequence number into gCalls. queueFrame queues a nine-byte
 * frame whose first byte tells the frames apart.
 */
#include "link/RxMessageHandler.h"

#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/ConnectionQueues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;

template <char Tag> void decoder(const RxMessage *m, std::int32_t gaugeType)
{
    gCalls.push_back(std::string(1, Tag) + std::to_string(gaugeType) + ":" +
                     std::to_string(m->pucFrame[0]) + "/" + std::to_string(m->lSequence));
}

void queueFrame(std::uint8_t first)
{
    auto frame = std::make_unique<std::uint8_t[]>(9);
    frame[0] = first;
    ASSERT_EQ(Connection_RxMessageQueue_WriteMessage(std::move(frame), 9), TSR_ERR_NONE);
}

} // namespace

TEST(RxMessageHandler, EachFrameGoesToTheDecoderOfTheConnectedType)
{
    // Two families: one with a decoder for two types, one for a third type; one type unclaimed.
    RXMSGHANDLER_RegisterDecoder(GAUGE_TYPE_NERIT_A, decoder<'n'>);
    RXMSGHANDLER_RegisterDecoder(GAUGE_TYPE_NERIT_B, decoder<'n'>);
    RXMSGHANDLER_RegisterDecoder(GAUGE_TYPE_ZELTA, decoder<'z'>);

    struct Case {
        std::int32_t gaugeType;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {GAUGE_TYPE_NERIT_B, {"n9:1/0", "n9:2/1"}},
        {GAUGE_TYPE_ZELTA, {"z5:1/0", "z5:2/1"}},
        {GAUGE_TYPE_WENZO_A, {}},  // no family: the frames are freed unread
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gaugeType);
        gCalls.clear();
        // A fresh queue for each case restarts the sequence numbers at 0, as the expected strings
        // show.
        ASSERT_EQ(Connection_CreateRxQueue(nullptr, {}), TSR_ERR_NONE);
        queueFrame(1);
        queueFrame(2);
        RXMSGHANDLER_cbMessageReceived(c.gaugeType);
        EXPECT_EQ(gCalls, c.calls);
        RxMessage left;
        // The queue is empty after the callback, whether or not a decoder took the frames.
        EXPECT_EQ(Connection_RxMessageQueue_ReadMessage(&left), TSR_ERR_QUEUE_EMPTY);
        Connection_DiscardRxQueue();
    }
    // Unregistering keeps these decoders out of other tests.
    for (std::int32_t t : {GAUGE_TYPE_NERIT_A, GAUGE_TYPE_NERIT_B, GAUGE_TYPE_ZELTA})
        RXMSGHANDLER_RegisterDecoder(t, nullptr);
}

TEST(RxMessageHandler, TableRefusesTypesOutsideIt)
{
    // Each of these values is refused at registration, and a lookup for one finds no decoder.
    for (std::int32_t t : {-1, 0, 16, 1000})
        EXPECT_EQ(RXMSGHANDLER_RegisterDecoder(t, decoder<'x'>), TSR_ERR_GAUGE_TYPE) << t;
    EXPECT_EQ(RXMSGHANDLER_GetDecoder(1000), nullptr);
}
