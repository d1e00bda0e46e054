/*
 * Creates an intermediate connection from a library loaded at run time, reads replies and the last
 * open error through it, and takes both down again. The caller holds the connection and its
 * library as a pair between these calls.
 */
#include "app/scpi/IntermedLink.h"

#include "comm/IBaseComm.h"

#include "compat/module/DllLoader.h"

namespace SCPI_COMM {

INTERMED_COMM::IntermedCommPtr LoadIntermedComm(const char* libraryName, std::unique_ptr<dll_loader>& library)
{
    INTERMED_COMM::IntermedCommPtr comm;
    library = std::make_unique<dll_loader>(libraryName);
    // The loader object is handed back even when loading failed, so the caller can still ask it
    // for the error.
    if (*library) {
        if (auto create = library->function<CreateIntermedCommFn>("CreateIntermedComm"))
            comm.reset(create());
    }
    return comm;
}

void ReleaseIntermedComm(INTERMED_COMM::IntermedCommPtr& comm, std::unique_ptr<dll_loader>& library)
{
    if (comm) {
        comm->Close();
        comm.reset();
    }
    library.reset();
}

int LastOpenError(INTERMED_COMM::IIntermedComm* comm, int type)
{
    int error = 0;
    if (comm && type == BASE_COMM::kTransportTcp)
        comm->Control(BASE_COMM::kControlLastOpenError, &error, 0);
    return error;
}

int ReadGrowing(INTERMED_COMM::IIntermedComm& comm, std::vector<char>& buffer, unsigned& length,
                const char* terminator, int headerLen)
{
    length = static_cast<unsigned>(buffer.size());
    int result = comm.Read(buffer.data(), &length, terminator, headerLen);
    if (result == INTERMED_COMM::kBufferTooSmall) {
        // The refused Read has left the reply's size in length: 5000 gives a buffer of 5001, all
        // offered to the second Read.
        buffer.resize(static_cast<size_t>(length) + 1);
        length = static_cast<unsigned>(buffer.size());
        result = comm.Read(buffer.data(), &length, terminator, headerLen);
    }
    return result;
}

} // namespace SCPI_COMM
