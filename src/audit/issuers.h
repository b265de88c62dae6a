#pragma once
#include "audit/audit.h"
#include <QDate>
#include <QStringList>

struct sql_data;
struct system_data;

// The audit tool's commands on the registry of qualified invoice issuers (core/issuers.h), which
// lies where the settings say (issuers::RegistryPath).
namespace audit {

// issuers import FILE...: takes the published zip or CSV files into the registry; progress in
// bytes, one line per file (its rows and the date of its data) and a summary with the
// registry's data date. Exit 0, or 2 when it failed (the registry is then as it was).
int IssuersImport(const QString &registryPath, const QStringList &files, const Output &out);

// issuers lookup T... [--date yyyy/mm/dd]: one tab-separated line per number: number, status on
// the date (登録 / 失効 / 取消 / 未登録 / 公表データなし), name, kind, registration date, expiry or
// cancellation date, data date. Exit 0 when every number was registered on the date, 1 when
// not, 2 when the registry cannot be read or a number is no "T" and thirteen digits.
int IssuersLookup(const QString &registryPath, const QStringList &numbers, const QDate &date, const Output &out);

// invoice-check [--from D] [--to D]: every document with slip date in the range (either end
// may be missing) that is marked インボイス 有 or has a registration number stored with it: its
// number's status on the slip date and the registered name against the counterparty (一致 /
// 相違 / 不明). Writes a report (CP932 CSV with the formula guard) into the CSV folder, prints
// one line per document whose number was not valid, and a summary naming the report. Exit 0
// when every one was valid, 1 when not, 2 when the register, the registry or the report
// cannot be read or written.
int InvoiceCheck(sql_data &s, const system_data &sys, const QDate &from, const QDate &to, const Output &out);

} // namespace audit
