/*
 * Tests the uploader against a loopback HTTP server. Most tests give the server a canned response
 * and start one upload whose completion stores its result in an Outcome. They then pump the
 * message loop until that result arrives, and check what the server recorded or what the result
 * says. Other tests cover the query escaping of makeRequestUrl, refusing a second upload while one
 * runs, silence after the uploader is destroyed, and an empty endpoint.
 */
#include "common/usage/WebUploader.h"

#include "common/usage/CryptoFile.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"

#include <gmock/gmock.h>

#include <optional>

namespace
{
using glorvak::test::LoopbackHttpServer;
using glorvak::test::pumpMessagesUntil;

// Copies the UTF-8 bytes without a terminating zero, so the block compares byte for byte with a
// received multipart part.
juce::MemoryBlock blockOf (const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

// One upload with its outcome, pumped on the message thread.
struct Outcome
{
    std::optional<juce::Result> result;

    // The lambda captures this, so the Outcome must stay alive until the completion has run or the
    // uploader is gone; each test keeps it in scope that long.
    common::WebUploader::Completion completion()
    {
        return [this] (const juce::Result& r) { result = r; };
    }

    // Returns false if pumping gives up before the completion runs; callers ASSERT on it so a hang
    // fails the test instead of dereferencing an empty result.
    bool arrive()
    {
        return pumpMessagesUntil ([this] { return result.has_value(); });
    }
};

const juce::String endpointPath = "/api/log/v1/log";

TEST (WebUploader, SendsTheRecordsAsOneMultipartPost)
{
    LoopbackHttpServer server (LoopbackHttpServer::Response::text (200));
    ASSERT_TRUE (server.isListening());

    // Two records, each ending in CRLF; they must reach the server unchanged as the content of the
    // single multipart part.
    const auto records = blockOf ("{\"action\": \"Static\"}\r\n{\"action\": \"Count\"}\r\n");
    common::WebUploader uploader;
    Outcome outcome;

    ASSERT_TRUE (uploader.upload (server.getBaseUrl() + endpointPath, "GLORVAK Sample Manager", "1.0.0.0336",
                                  records, outcome.completion()));
    ASSERT_TRUE (outcome.arrive());
    EXPECT_TRUE (outcome.result->wasOk());

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests.front();

    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.target,
               endpointPath + "?platform=pelmora&client=GLORVAK%20Sample%20Manager&version=1.0.0.0336");
    // The expected value is trimmed, so whitespace around the credential does not count against
    // the match.
    EXPECT_EQ (request.headers["Authorization"], ("Basic " + common::makeUploadCredential()).trim());
    EXPECT_EQ (request.headers["Accept"], "*/*");
    EXPECT_TRUE (request.headers["Content-Type"].startsWith ("multipart/form-data; boundary="));

    const auto parts = LoopbackHttpServer::parseMultipart (request);
    ASSERT_EQ (parts.size(), 1u);
    EXPECT_EQ (parts[0].headers["Content-Disposition"], "form-data; name=\"log\"; filename=\"upload.log\"");
    EXPECT_EQ (parts[0].headers["Content-Type"], "application/json");
    EXPECT_EQ (parts[0].content, records);
}

TEST (WebUploader, EscapesEveryByteButLettersDigitsAndFourMarks)
{
    struct Case
    {
        const char* client;
        const char* escaped;
    };

    // For example, "é" is the UTF-8 bytes C3 A9 and becomes %C3%A9, and / ? & = + are each
    // escaped, while _ - . ~ pass through as they are.
    const Case cases[] = {{"GLORVAK Sample Manager", "GLORVAK%20Sample%20Manager"},
                          {"a_b-c.d~e", "a_b-c.d~e"},
                          {"Caf\xc3\xa9/?&=+", "Caf%C3%A9%2F%3F%26%3D%2B"}};

    for (const auto& c : cases)
    {
        const auto client = juce::String::fromUTF8 (c.client);
        SCOPED_TRACE (client);
        // Port 1 is never contacted: only the built URL string is compared.
        const auto url = common::WebUploader::makeRequestUrl ("http://127.0.0.1:1/x", client, "1.0", {});
        EXPECT_EQ (url.toString (true), "http://127.0.0.1:1/x?platform=pelmora&client=" +
                                            juce::String (c.escaped) + "&version=1.0");
    }
}

TEST (WebUploader, ReportsTheAnswerOfTheEndpoint)
{
    struct Case
    {
        const char* name;
        LoopbackHttpServer::Response response;
        bool ok;
        juce::String error;
    };

    // A 1 MiB body, so the last case shows the error message is cut to the first
    // maxResponseBodyBytes characters.
    const juce::String hugeBody = juce::String::repeatedString ("x", 1024 * 1024);

    const Case cases[] = {
        {"accepted", LoopbackHttpServer::Response::text (200, "ignored"), true, {}},
        {"server error without body", LoopbackHttpServer::Response::text (500), false, "Unknown Error"},
        {"refusal with body",
         LoopbackHttpServer::Response::text (403, "<Error><Message>denied</Message></Error>"), false,
         "<Error><Message>denied</Message></Error>"},
        {"endless body is cut", LoopbackHttpServer::Response::text (503, hugeBody), false,
         hugeBody.substring (0, common::WebUploader::maxResponseBodyBytes)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackHttpServer server (c.response);
        common::WebUploader uploader;
        Outcome outcome;

        ASSERT_TRUE (uploader.upload (server.getBaseUrl() + endpointPath, "c", "v", blockOf ("{}\r\n"),
                                      outcome.completion()));
        ASSERT_TRUE (outcome.arrive());
        EXPECT_EQ (outcome.result->wasOk(), c.ok);
        EXPECT_EQ (outcome.result->getErrorMessage(), c.error);
    }
}

TEST (WebUploader, ARefusedConnectionIsAConnectionError)
{
    const auto port = LoopbackHttpServer::findRefusingPort();
    ASSERT_NE (port, 0);

    common::WebUploader uploader;
    Outcome outcome;

    ASSERT_TRUE (uploader.upload ("http://127.0.0.1:" + juce::String (port) + endpointPath, "c", "v",
                                  blockOf ("{}\r\n"), outcome.completion()));
    ASSERT_TRUE (outcome.arrive());
    // A refused connection still reports a message in the same Error/Message form as a server's
    // answer.
    EXPECT_EQ (outcome.result->getErrorMessage(), "<Error><Message>connection error</Message></Error>");
}

TEST (WebUploader, RefusesASecondUploadWhileTheFirstRuns)
{
    auto held = LoopbackHttpServer::Response::text (200);
    // The server holds its answer, so the first upload is still running when the second one is
    // tried.
    held.hold = LoopbackHttpServer::Response::Hold::beforeAnswer;
    LoopbackHttpServer server (held);
    common::WebUploader uploader;
    Outcome first, second;

    ASSERT_TRUE (uploader.upload (server.getBaseUrl() + endpointPath, "c", "v", blockOf ("{}\r\n"),
                                  first.completion()));
    // The refused upload calls its completion before returning, which is why second.result is
    // checked here without pumping.
    EXPECT_FALSE (uploader.upload (server.getBaseUrl() + endpointPath, "c", "v", blockOf ("{}\r\n"),
                                   second.completion()));

    ASSERT_TRUE (second.result.has_value());
    EXPECT_EQ (second.result->getErrorMessage(), "still running");
    EXPECT_FALSE (first.result.has_value());

    // The server is released only after the request has reached it, so the held answer goes to the
    // first upload.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getNumRequests() == 1; }));
    server.release();
    ASSERT_TRUE (first.arrive());
    EXPECT_TRUE (first.result->wasOk());
}

TEST (WebUploader, DeletingItWhileARequestIsPendingReportsNothing)
{
    auto held = LoopbackHttpServer::Response::text (200);
    held.hold = LoopbackHttpServer::Response::Hold::beforeAnswer;
    LoopbackHttpServer server (held);
    Outcome outcome;

    {
        common::WebUploader uploader;
        ASSERT_TRUE (uploader.upload (server.getBaseUrl() + endpointPath, "c", "v", blockOf ("{}\r\n"),
                                      outcome.completion()));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getNumRequests() == 1; }));
    }

    // Gives a completion posted after destruction 50 ms in which it could run; it must not.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (outcome.result.has_value());
    // Destroying the uploader drops the pending connection, which the server sees as the client
    // giving up.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return server.clientGaveUp(); }));
}

TEST (WebUploader, WithoutAnEndpointNothingIsSent)
{
    common::WebUploader uploader;
    Outcome outcome;

    // An empty endpoint makes upload return false and report a failed result at once, with no
    // message pumping.
    EXPECT_FALSE (uploader.upload ({}, "c", "v", blockOf ("{}\r\n"), outcome.completion()));
    ASSERT_TRUE (outcome.result.has_value());
    EXPECT_TRUE (outcome.result->failed());
}
} // namespace
