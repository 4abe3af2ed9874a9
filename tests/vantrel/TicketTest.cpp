// Non-blocking tickets: progress, completion, cancel, time-out and bad storage.
#include <cstring>

#include "ServerFixture.h"

namespace {

class TicketTest : public ServerTest {
 protected:
  // The base SetUp must come first: it starts the server that the connection needs.
  void SetUp() override {
    ServerTest::SetUp();
    handle = ConnectOrFail();
    ticket = static_cast<VT_TICKET*>(vantrel_malloc(sizeof(VT_TICKET)));
  }
  // The ticket is destroyed before its storage is freed, and the storage goes before the
  // connection. A test may have destroyed the ticket already, so the result of this second call is
  // ignored.
  void TearDown() override {
    NB_destroy(ticket);
    vantrel_free(ticket);
    if (handle) INIT_disconnectFromServer(handle, 0);
    ServerTest::TearDown();
  }
  void Check(float* percent, int32_t* state, VT_STATUS* result) {
    ASSERT_EQ(VT_OK, NB_checkTicket(ticket, percent, state, result));
  }

  VT_HANDLE handle = nullptr;
  VT_TICKET* ticket = nullptr;
};

TEST_F(TicketTest, OutputsArriveWhenTheAnswerDoes) {
  // The delay keeps the answer outstanding while the first check runs; without it the pending
  // state could be missed.
  server->SetDelayCall("DEV_getPrettyDeviceNameList", 300);
  char** names = nullptr;
  int32_t count = -1;
  ASSERT_EQ(VT_OK, DEV_getPrettyDeviceNameList(handle, &names, &count, ticket));
  float percent = 0;
  int32_t state = 0;
  VT_STATUS result = 0;
  Check(&percent, &state, &result);
  EXPECT_LT(percent, 100.0f);
  // The states seen in these tests are 1 while pending, 2 when complete and 3 after a cancel.
  EXPECT_EQ(1, state);
  EXPECT_EQ(VT_ERR_PENDING, result);
  EXPECT_EQ(nullptr, names);

  // VT_OK here says only that the wait ended. The outcome of the call itself comes from the check,
  // as the time-out test shows.
  ASSERT_EQ(VT_OK, NB_block(ticket));
  Check(&percent, &state, &result);
  EXPECT_GE(percent, 100.0f);
  EXPECT_EQ(2, state);
  EXPECT_EQ(VT_OK, result);
  // Asserted before names[1] is read, so a short list can't be indexed past its end.
  ASSERT_EQ(2, count);
  EXPECT_STREQ("Test Press Two", names[1]);

  EXPECT_EQ(VT_OK, NB_destroy(ticket));
  EXPECT_EQ(VT_ERR_TICKET, NB_checkTicket(ticket, &percent, &state, &result));
}

TEST_F(TicketTest, ABlockingCallOnTheSameConnectionCompletesAPendingTicket) {
  VT_SESSION_REC rec{};
  ASSERT_EQ(VT_OK, ATTR_openSession(handle, &rec, ticket));
  int32_t n = 0;
  // This blocking call uses the same connection, and the ticket is found complete afterwards
  // without any NB_block.
  ASSERT_EQ(VT_OK, DEV_getNumDevices(handle, &n, 0));
  float percent = 0;
  int32_t state = 0;
  VT_STATUS result = -1;
  Check(&percent, &state, &result);
  EXPECT_EQ(2, state);
  EXPECT_EQ(VT_OK, result);
  char** values = nullptr;
  int32_t* aux = nullptr;
  // Using the record proves that the ticket's completion filled in a working session.
  ASSERT_EQ(VT_OK, ATTR_getAttributeValues(&rec, 0, "vidInputNumOfTrays", &values, &aux, &n, 0));
  EXPECT_STREQ("2", values[0]);
  vantrel_free(values);
  vantrel_free(aux);
  ATTR_closeSession(&rec, 0);
}

TEST_F(TicketTest, ACancelledTicketNeverWritesItsOutputs) {
  server->SetDelayCall("DEV_getPrettyDeviceNameList", 200);
  char** names = nullptr;
  int32_t count = -1;
  ASSERT_EQ(VT_OK, DEV_getPrettyDeviceNameList(handle, &names, &count, ticket));
  ASSERT_EQ(VT_OK, NB_cancel(ticket));
  float percent = 0;
  int32_t state = 0;
  VT_STATUS result = 0;
  Check(&percent, &state, &result);
  EXPECT_EQ(3, state);
  EXPECT_EQ(VT_ERR_CANCELLED, result);
  // Removes the delay so that the following calls are answered at once.
  server->ClearFaults();
  // The late answer is dropped; the connection goes on.
  int32_t n = 0;
  ASSERT_EQ(VT_OK, DEV_getNumDevices(handle, &n, 0));
  EXPECT_EQ(nullptr, names);
  // The count began at -1, so it was reset to 0, but the list's real count, 2 in the first test,
  // never reached it.
  EXPECT_EQ(0, count);
}

TEST_F(TicketTest, TicketsEndOnTimeOutAndOnDisconnect) {
  server->SetDelayCall("JOBM_openSession", 600);
  // A time-out of 100 against a delay of 600 makes the time-out come first.
  INIT_setTimeout(handle, 100, 0);
  VT_SESSION_REC rec{};
  ASSERT_EQ(VT_OK, JOBM_openSession(handle, &rec, ticket));
  ASSERT_EQ(VT_OK, NB_block(ticket));
  float percent = 0;
  int32_t state = 0;
  VT_STATUS result = 0;
  Check(&percent, &state, &result);
  EXPECT_EQ(VT_ERR_TIMEOUT, result);
  int32_t jobs = 0;
  // The session was never opened, so its record is refused.
  EXPECT_EQ(VT_ERR_SESSION, JOBM_getNumJobs(&rec, &jobs, 0));
  // As a blocking call's time-out does, it closed the connection.
  EXPECT_EQ(VT_ERR_CONNECTION_LOST, INIT_handleIsValid(handle, 0));
  INIT_disconnectFromServer(handle, 0);

  // The same storage serves the next operation, on a new connection.
  handle = ConnectOrFail();
  INIT_setTimeout(handle, 100, 0);
  // The delay is still set, so the operation is pending when the disconnect below ends it.
  ASSERT_EQ(VT_OK, JOBM_openSession(handle, &rec, ticket));
  INIT_disconnectFromServer(handle, 0);
  // Keeps TearDown from disconnecting the same handle twice.
  handle = nullptr;
  ASSERT_EQ(VT_OK, NB_block(ticket));
  Check(&percent, &state, &result);
  EXPECT_EQ(VT_ERR_CONNECTION_LOST, result);
}

TEST_F(TicketTest, StorageThatNamesNoTicketIsRefused) {
  VT_TICKET junk;
  std::memset(&junk, 0x5A, sizeof junk);
  float percent = 1;
  // Starts at 1 so that the 0 expected below proves the refused call wrote it.
  int32_t state = 1;
  VT_STATUS result = 0;
  EXPECT_EQ(VT_ERR_TICKET, NB_checkTicket(&junk, &percent, &state, &result));
  EXPECT_EQ(0, state);
  EXPECT_EQ(VT_ERR_TICKET, NB_block(&junk));
  EXPECT_EQ(VT_ERR_TICKET, NB_cancel(&junk));
  EXPECT_EQ(VT_ERR_TICKET, NB_destroy(&junk));
  EXPECT_EQ(VT_ERR_TICKET, NB_block(nullptr));
  // A copy of a live ticket's storage is not the ticket either.
  VT_SESSION_REC rec{};
  ASSERT_EQ(VT_OK, ATTR_openSession(handle, &rec, ticket));
  // The bytes are identical and only the address differs, so a ticket can't be moved or passed by
  // value.
  VT_TICKET copy = *ticket;
  EXPECT_EQ(VT_ERR_TICKET, NB_block(&copy));
  EXPECT_EQ(VT_OK, NB_block(ticket));
}

}  // namespace
