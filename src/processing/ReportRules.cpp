#include "processing/ReportRules.h"

#include "store/dbf/DbfFormat.h"

namespace tk::processing {

std::vector<const char*> tariffColumns(int type, bool current)
{
    if (type == 0)
        return {"MEAS_1"};
    if (current)
        return {"MEAS_1", "MEAS_2", "MEAS_3"};
    return {"MEAS_1_1", "MEAS_2_1", "MEAS_3_1"};
}

QString workTimeText(const dbf::Value& v)
{
    const bool number = v.kind == dbf::Value::Kind::Integer || v.kind == dbf::Value::Kind::Real;
    const qint64 minutes = !number ? 0 : v.kind == dbf::Value::Kind::Integer ? qint64(v.i) : qint64(v.d);
    if (minutes < 1)
        return {};
    return QString::number(minutes / 60) + QLatin1Char(':') + QString::number(minutes % 60);
}

int monthSlot(std::int32_t date, int year, bool current, int billingDay)
{
    const int y = date / 10000, m = date / 100 % 100, d = date % 100;
    if (!current || d >= billingDay)
        return y == year ? m : 13;
    if (y == year && m > 1)
        return m - 1;
    return 0;
}

bool startsNewMeter(bool rowOpen, bool numberDiffers, const QString& rowPers, const QString& account)
{
    return !rowOpen || numberDiffers || (!rowPers.isEmpty() && !account.isEmpty() && rowPers != account);
}

double balanceValue(int type, const std::array<double, 3>& registers)
{
    return type == 0 ? registers[0] : registers[0] + registers[1] + registers[2];
}

} // namespace tk::processing
