// The archive query: dataset identifiers from the download tab's choices, and the query path.
#include "download.h"

namespace {

// Marks a choice with no dataset; downloadDataPrep skips entries equal to it, so an unknown
// product text drops out of the query instead of failing it.
const char* const kNull = "NULL";

// Exact, case-sensitive match of the product text; the %1 left in the identifier is replaced by
// the spacecraft number later, so "3DRL" for C2 becomes "C2_CP_ORX_CP3DRL_PSD".
QString orlixDataset(const QString& product)
{
    static const std::pair<const char*, const char*> table[] = {
        {"3DRL", "C%1_CP_ORX_CP3DRL_PSD"},   {"3DRH", "C%1_CP_ORX_CP3DRH_PSD"},
        {"3DXL", "C%1_CP_ORX_CP3DXL_PSD"},   {"3DXH", "C%1_CP_ORX_CP3XH_PSD"},
        {"3DXPL", "C%1_CP_ORX_CP3DXPL_PSD"}, {"3DXPH", "C%1_CP_ORX_CP3DXPH_PSD"}};
    for (const auto& [text, id] : table)
        if (product == QLatin1String(text))
            return QString::fromLatin1(id);
    return QString::fromLatin1(kNull);
}

QString potentialDataset(const QString& product)
{
    if (product == QLatin1String("EFW_L3_P"))
        return QStringLiteral("C%1_CP_EFW_L3_P");
    if (product == QLatin1String("EFW_L2_P"))
        return QStringLiteral("C%1_CP_EFW_L2_P");
    return QString::fromLatin1(kNull);
}

}  // namespace

QByteArray percentEncodeValue(const QString& value)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Encodes the UTF-8 bytes, so a non-ASCII character gives one %XX per byte and a space gives
    // "%20"; the unsigned cast keeps bytes above 0x7F positive in the tests and shifts.
    for (const char c : value.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                          b == '-' || b == '.' || b == '_' || b == '~' || b == ':' || b == '/';
        if (keep) {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

int downloadDataPrep(QString scnStr, QString fileOrlix1, QString fileOrlix2, QString filePotential,
                     QString fileAuxGSE, QString fileMagField, QString timeRange, QString userName,
                     QString passWord, QString* request)
{
    int scn = 0;
    for (int i = 1; i <= 4; ++i)
        if (scnStr == QStringLiteral("C%1").arg(i))
            scn = i;
    if (scn == 0)
        return -1;

    // Slots 0 and 1 are the two sensor files, which the i < 2 count below relies on; identifiers
    // go into the query in this order.
    const QString datasets[5] = {
        orlixDataset(fileOrlix1),
        orlixDataset(fileOrlix2),
        potentialDataset(filePotential),
        fileAuxGSE == QLatin1String("CL_SP_AUX") ? QStringLiteral("CL_SP_AUX") : QString::fromLatin1(kNull),
        fileMagField == QLatin1String("FGM_SPIN") ? QStringLiteral("C%1_CP_FGM_SPIN") : QString::fromLatin1(kNull)};

    QByteArray query = "/zud_query/?uname=" + percentEncodeValue(userName) + "&pwd=" +
                       percentEncodeValue(passWord) + "&dataset_id=";
    int orlixCount = 0;
    bool first = true;
    for (int i = 0; i < 5; ++i) {
        if (datasets[i] == QLatin1String(kNull))
            continue;
        // Commas go only between identifiers actually added; with nothing chosen, dataset_id stays
        // empty.
        if (!first)
            query += ',';
        first = false;
        QString id = datasets[i];
        // CL_SP_AUX holds no %1 and passes unchanged.
        id.replace(QLatin1String("%1"), QString::number(scn));
        query += percentEncodeValue(id);
        if (i < 2)
            ++orlixCount;
    }
    query += "&nonotify=1&time_range=" + percentEncodeValue(timeRange);
    *request = QString::fromLatin1(query);
    return orlixCount > 0 ? 100 : -27;
}
