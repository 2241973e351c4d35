#pragma once
// Socket error numbers as the service protocol's diagnostics and the session rules know
// them (the classic Winsock values), mapped from Qt's socket errors.
#include <QAbstractSocket>

namespace velq {

enum WsaError : int {
    WsaNoError = 0,
    WsaEWouldBlock = 10035,
    WsaEInProgress = 10036,
    WsaENotSock = 10038,
    WsaEMsgSize = 10040,
    WsaENetDown = 10050,
    WsaENetReset = 10052,
    WsaEConnAborted = 10053,
    WsaEConnReset = 10054,
    WsaENoBufs = 10055,
    WsaENotConn = 10057,
    WsaEShutdown = 10058,
    WsaETimedOut = 10060,
    WsaEConnRefused = 10061,
    WsaEHostUnreach = 10065,
    WsaHostNotFound = 11001,
};

// Which socket operation failed, for "Errore socket %d (%s)".
enum class SocketOperation { General, Send, Receive, Connect, Disconnect, Accept };
const char* SocketOperationName(SocketOperation op);

int WsaCodeFromQt(QAbstractSocket::SocketError error);
SocketOperation OperationFromQt(QAbstractSocket::SocketError error, bool connected);

} // namespace velq
