#pragma once

#include "base/bytes/GrowableBuffer.h"
#include "comm/IBaseComm.h"
#include "comm/IIntermedComm.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class dll_loader;

namespace INTERMED_COMM {

// The intermediate connection: loads the transport library on its first Open, keeps one transport, writes
// whole commands and assembles whole replies by terminator, length header or fixed count, and turns the
// transports' negative results into the codes of IIntermedComm.h. Takes no lock: its owner serialises.
class IntermedComm final : public IIntermedComm {
public:
    // Creates transports through the transport library `libraryName` (resolved as compat::ResolveModulePath
    // does: "Linkway.dll" is Linkway.so in the program folder, or in `folder` when given).
    explicit IntermedComm(std::string libraryName = "Linkway.dll", std::string folder = {});
    // Creates transports through `factory` instead of a library (for tests of the reply framing).
    using Factory = std::function<BASE_COMM::IBaseComm*(int type)>;
    explicit IntermedComm(Factory factory);
    IntermedComm(const IntermedComm&) = delete;
    IntermedComm& operator=(const IntermedComm&) = delete;

    int Open(int type, const Utility::SmartPtr<Utility::MemBuffer>& params) override;
    int Close() override;
    int Control(int cmd, int* value, int reserved) override;
    int Write(const void* buf, int* len, int headerLen) override;
    int Read(void* dst, unsigned* len, const char* term, int mode) override;
    int ReadInPlace(const uint8_t** data, unsigned* len, const char* term, int mode) override;
    void Release() override;

private:
    ~IntermedComm() override;

    bool loadLibrary();
    void createTransport(int type);
    bool startReader();
    size_t assembledSize() const;
    uint8_t* assembledData();
    int readTransport(size_t ask);
    void growChunk();
    int readByTerminator(char terminator);
    int readTransportInPlace(const uint8_t** data, unsigned* len, char terminator);
    int readByHeader(int headerLen);
    int readFixed(int64_t count);

    std::string m_libraryName;
    std::string m_folder;
    std::unique_ptr<dll_loader> m_library;
    Factory m_factory;
    // Released before the library it came from is given back (declared after it).
    BASE_COMM::BaseCommPtr m_transport;
    bool m_replyExpected = false;
    int m_transportType = 0;
    // The reply is assembled in place: each transport read goes straight into its free tail. The chunk
    // size is how much room a read asks for, plus one; it grows with the reply in the terminator and
    // fixed-count modes, so that large replies take few transport reads.
    bytes::GrowableBuffer m_reply;
    size_t m_chunkSize = 0;
    // During a Read, the caller's buffer: the reply is assembled there directly as long as each transport
    // read fits in it, and moves to m_reply at the first that does not. Null outside a Read.
    uint8_t* m_direct = nullptr;
    size_t m_directRoom = 0;
    size_t m_directSize = 0;
    // Where ReadInPlace hands out replies of transports that keep none whole: it grows to the largest.
    std::vector<uint8_t> m_inPlace;
};

} // namespace INTERMED_COMM
