#pragma once

// What the connection objects (analyser, power meter, recorder) share about their intermediate connection:
// loading the connection library and creating the connection, reading one reply into a buffer that grows
// to fit it, and giving both back in the right order. The rules of each family (terminators, re-opens,
// result codes) stay with its own object.

#include "comm/IIntermedComm.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class dll_loader;

namespace SCPI_COMM {

// Loads `libraryName` into `library` and creates one intermediate connection from its
// "CreateIntermedComm" export; null when the library or the export is missing (library->error() says why
// the load failed).
INTERMED_COMM::IntermedCommPtr LoadIntermedComm(const char* libraryName,
                                                std::unique_ptr<dll_loader>& library);

// Closes and releases the connection, then the library that holds its code.
void ReleaseIntermedComm(INTERMED_COMM::IntermedCommPtr& comm, std::unique_ptr<dll_loader>& library);

// Why the connection's last opening failed, over TCP (type 0): the errno value of the transport's connect
// (ECONNREFUSED, ETIMEDOUT, ...), 0 when the link opened or for another transport, which does not say.
int LastOpenError(INTERMED_COMM::IIntermedComm* comm, int type);

// Reads one reply into buffer (*length := the bytes read). A reply too large for the buffer waits in the
// connection: the buffer grows to one byte more than it, stays so, and the read runs once more.
int ReadGrowing(INTERMED_COMM::IIntermedComm& comm, std::vector<char>& buffer, unsigned& length,
                const char* terminator, int headerLen);

// A query's reply read as a number: atoi or atof of the whole reply, stored only on 0.
template <class Comm> int QueryIntReply(Comm& comm, int* out, const std::string& command)
{
    std::string reply;
    const int result = comm.GetResponse(command, reply, true);
    if (result == 0 && out)
        *out = std::atoi(reply.c_str());
    return result;
}

template <class Comm> int QueryDoubleReply(Comm& comm, double* out, const std::string& command)
{
    std::string reply;
    const int result = comm.GetResponse(command, reply, true);
    if (result == 0 && out)
        *out = std::atof(reply.c_str());
    return result;
}

} // namespace SCPI_COMM
