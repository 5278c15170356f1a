#include "ui/common/list_box.h"

#include "common/qt_text.h"

#include <gtest/gtest.h>

TEST(SortedList, KeepsAlphabeticalOrderHoweverItemsArrive)
{
    const QStringList sorted = Utf8List({"ABBA", "beatles", "Zebra", "Алиса", "ВЕТЕР", "ветер-2", "Еда", "Ёжик", "Жук", "кино", "Кукушка"});
    QStringList scrambled = sorted;
    std::reverse(scrambled.begin(), scrambled.end());
    std::swap(scrambled[2], scrambled[7]);

    ui::TListBox oneByOne;
    for (const QString& s : scrambled)
        oneByOne.Add(s);
    EXPECT_EQ(oneByOne.Items(), sorted);

    ui::TListBox batch;
    batch.BeginUpdate();
    for (const QString& s : scrambled)
        batch.Add(s);
    EXPECT_EQ(batch.Count(), sorted.size());
    batch.EndUpdate();
    EXPECT_EQ(batch.Items(), sorted);
    EXPECT_EQ(batch.ItemIndex(), -1);
}

// Big lists are sorted once and remembered: filling the list again from the same items, or from
// items that differ in one place, shows exactly what sorting them afresh shows.
TEST(SortedList, RefillsOfBigListsShowTheirOwnItemsSorted)
{
    auto names = [](int n, int changedAt) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << (i == changedAt ? QStringLiteral("Ёлка %1").arg(i) : QStringLiteral("%1 песня %2").arg(QChar(u'А' + i % 32)).arg(n - i));
        return out;
    };
    auto expected = [](QStringList items) {
        std::sort(items.begin(), items.end(), &ui::TListBox::Less);
        return items;
    };
    ui::TListBox list;
    const QStringList groups = names(1500, -1), songs = names(3000, -1);
    for (const QStringList& items : {groups, songs, groups, names(1500, 1499), groups, songs, names(3000, 0), names(2999, -1),
                                     songs}) {
        list.Clear();
        list.BeginUpdate();
        for (const QString& s : items)
            list.Add(s);
        list.EndUpdate();
        ASSERT_EQ(list.Items(), expected(items)) << items.size();
        list.Assign(items);
        ASSERT_EQ(list.Items(), expected(items)) << items.size();
    }
}

// Texts that differ only in characters code page 1251 lacks sort alike in it: a list filled at
// once, one filled item by item and the removal of each agree on one order for them.
TEST(SortedList, TextsAlikeInTheCodePageKeepOneOrder)
{
    const QStringList items = Utf8List({"x中", "Ёж", "x?", "X日", "x日", "ёж", "x😀", "X?", "x中", "x"});
    ui::TListBox all;
    all.Assign(items);
    ui::TListBox oneByOne;
    for (const QString& s : items)
        oneByOne.Add(s);
    EXPECT_EQ(all.Items(), oneByOne.Items());
    EXPECT_EQ(all.Items().first(), QStringLiteral("x"));
    for (const QString& s : items)
        EXPECT_TRUE(all.Remove(s)) << s.toStdString();
    EXPECT_EQ(all.Count(), 0);
}
