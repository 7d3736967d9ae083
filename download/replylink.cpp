#include "replylink.h"
ReplyLink findArchiveLink(const QByteArray&, const QUrl&) { return {}; }
