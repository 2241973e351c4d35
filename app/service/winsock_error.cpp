/*
 * Translates Qt socket errors into the Winsock-style numbers and operation names used in the
 * session's error texts.
 */
#include "service/winsock_error.h"

namespace velq {

const char* SocketOperationName(SocketOperation op) {
    switch (op) {
    case SocketOperation::General:
        return "General";
    case SocketOperation::Send:
        return "Send";
    case SocketOperation::Receive:
        return "Receive";
    case SocketOperation::Connect:
        return "Connect";
    case SocketOperation::Disconnect:
        return "Disconnect";
    case SocketOperation::Accept:
        return "Accept";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "General";
}

// Several Qt errors share one code. The access, unsupported-operation and address errors all
// become WsaENotSock. Any error not listed, Qt's unknown error included, becomes WsaENetReset.
int WsaCodeFromQt(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return WsaEConnRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return WsaEConnReset;
    case QAbstractSocket::HostNotFoundError:
        return WsaHostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return WsaETimedOut;
    case QAbstractSocket::NetworkError:
        return WsaENetDown;
    case QAbstractSocket::SocketResourceError:
        return WsaENoBufs;
    case QAbstractSocket::DatagramTooLargeError:
        return WsaEMsgSize;
    case QAbstractSocket::TemporaryError:
        return WsaEWouldBlock;
    case QAbstractSocket::UnfinishedSocketOperationError:
        return WsaEInProgress;
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::AddressInUseError:
    case QAbstractSocket::SocketAddressNotAvailableError:
        return WsaENotSock;
    default:
        return WsaENetReset;
    }
}

// Before the connection is up, every error is a Connect failure. Once connected, a remote close is
// a Disconnect and anything else is put down to Receive.
SocketOperation OperationFromQt(QAbstractSocket::SocketError error, bool connected) {
    if (!connected)
        return SocketOperation::Connect;
    if (error == QAbstractSocket::RemoteHostClosedError)
        return SocketOperation::Disconnect;
    return SocketOperation::Receive;
}

} // namespace velq
