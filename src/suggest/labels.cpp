/*
 * Classifies label texts by searching them for fixed words, ignoring case and scattered
 * punctuation. The two weight functions try their lists in order and the first list that matches
 * decides, so a list must stay ahead of any later one whose words its labels may also hold.
 * labelWord joins the results of the other four classifiers with a vocabulary of its own.
 */
#include "suggest/labels.h"
#include <QRegularExpression>
#include <QStringList>
#include <initializer_list>

namespace suggest {
namespace {

// Whether a label holds one of `words`, read past the marks OCR scatters ("発注、金額").
bool containsAny(const QString &label, std::initializer_list<const char16_t *> words) {
    // Blanks are not among the marks, since phrases such as "amount due" need theirs to match.
    static const QRegularExpression marks(QStringLiteral("[\\t、。・,.:;|]"));
    QString text = label;
    text.remove(marks);
    for (const char16_t *word : words)
        if (text.contains(QString::fromUtf16(word), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

int dateLabelWeight(const QString &label) {
    if (label.isEmpty())
        return 0;
    // Must come first: "Due date" also holds "date", and 発行予定日 holds 発行, yet both have to give -1.
    if (containsAny(label, {u"期限", u"期日", u"納期", u"有効", u"支払",  u"振込",  u"締",    u"予定",  u"期間",
                            u"開始", u"終了", u"満了", u"乗車", u"搭乗",  u"出発",  u"到着",  u"予約",  u"受験",
                            u"生年", u"誕生", u"入金", u"due",  u"expir", u"valid", u"until", u"period"}))
        return -1;
    // Ahead of the general dates, so that "Date of issue" gives 2 although it holds "date".
    if (containsAny(label, {u"発行", u"作成", u"issue"}))
        return 2;
    if (containsAny(label,
                    {u"請求日", u"領収日", u"見積日", u"納品日", u"発注日", u"注文日", u"受注日", u"検収日", u"契約日",
                     u"取引日", u"購入日", u"決済日", u"受領日", u"売上日", u"日付", u"年月日", u"date"}))
        return 1;
    return 0;
}

int amountLabelWeight(const QString &label) {
    if (label.isEmpty())
        return 0;
    // Must come first: "Subtotal" holds "total" and 前回ご請求額 holds 請求額, which would otherwise give 1
    // and 2.
    if (containsAny(label, {u"小計",   u"消費税", u"税額", u"税抜",     u"税別",      u"本体", u"単価",
                            u"対象",   u"前回",   u"入金", u"繰越",     u"口座",      u"値引", u"割引",
                            u"手数料", u"税率",   u"内訳", u"subtotal", u"excluding", u"tax"}))
        return -1;
    // 合計金額 also holds 合計 from the next list, so this one is tried before it.
    if (containsAny(label, {u"請求金額", u"請求額", u"支払い金額", u"見積り金額", u"領収金額", u"領収額", u"見積金額",
                            u"見積額", u"発注金額", u"注文金額", u"受注金額", u"支払金額", u"支払額", u"合計金額",
                            u"税込合計", u"総額", u"amount due", u"total due", u"grand total"}))
        return 2;
    if (containsAny(label, {u"合計", u"総計", u"税込金額", u"total"}))
        return 1;
    return 0;
}

bool recipientLabel(const QString &label) {
    return containsAny(label, {u"請求先", u"宛先", u"宛名", u"送付先", u"届け先", u"届先", u"納品先", u"お客様名",
                               u"購入者", u"発注先", u"bill to", u"ship to", u"sold to", u"billed to", u"customer"});
}

// The last character can decide the side: 発注元 is listed here, 発注先 with the recipients.
bool issuerLabel(const QString &label) {
    return containsAny(label, {u"発行者", u"発行元", u"請求元", u"差出人", u"販売元", u"販売者", u"売主", u"発注元",
                               u"請求者", u"from", u"seller", u"issuer"});
}

bool labelWord(const QString &text) {
    // Weights are compared with 0, so negative ones count too: 支払期限 is a label word through its
    // -1.
    return dateLabelWeight(text) != 0 || amountLabelWeight(text) != 0 || recipientLabel(text) || issuerLabel(text) ||
           containsAny(text, {u"件名", u"御中", u"様",   u"殿",   u"備考", u"摘要", u"品名", u"品目", u"品番", u"数量",
                              u"単価", u"単位", u"金額", u"番号", u"登録", u"住所", u"所在", u"電話", u"担当", u"氏名",
                              u"名称", u"内容", u"明細", u"日付", u"発行", u"請求", u"見積", u"納品", u"領収", u"注文",
                              u"発注", u"受注", u"検収", u"合計", u"小計", u"税",   u"計",   u"額",   u"但",   u"振込",
                              u"口座", u"名義", u"印紙", u"以下", u"余白", u"下記", u"上記"});
}

} // namespace suggest
