#include "ui/common/code_page_question.h"

#include "song/cp1251_fit.h"
#include "ui/common/prompts.h"

#include <algorithm>

namespace ui {

std::optional<std::vector<std::string>> FitForStoring(Prompts& prompts, QWidget* parent, const QStringList& texts)
{
    std::vector<std::string> stored;
    std::vector<std::string> lacking, lookAlikes;
    for (const QString& text : texts) {
        song::Cp1251Fit fit = song::FitToCp1251(text.toStdString());
        stored.push_back(std::move(fit.bytes));
        for (size_t i = 0; i < fit.lacking.size(); ++i) {
            if (std::find(lacking.begin(), lacking.end(), fit.lacking[i]) != lacking.end())
                continue;
            lacking.push_back(fit.lacking[i]);
            lookAlikes.push_back(fit.lookAlikes[i]);
        }
    }
    if (lacking.empty())
        return stored;
    auto joined = [](const std::vector<std::string>& parts) {
        QStringList list;
        for (const std::string& p : parts)
            list << QString::fromStdString(p);
        return list.join(QStringLiteral(", "));
    };
    const QString question = QStringLiteral("Символы «") + joined(lacking)
                             + QStringLiteral("» нельзя сохранить в каталоге. Заменить их похожими (")
                             + joined(lookAlikes) + QStringLiteral(") или вернуться к правке?");
    const std::optional<int> answer = prompts.Choose(parent, MessageKind::Confirmation, question,
                                                     {QStringLiteral("Заменить"), QStringLiteral("Вернуться")});
    if (answer != 0)
        return std::nullopt;
    return stored;
}

} // namespace ui
