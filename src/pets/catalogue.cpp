/*
 * Turns the farm's JSON document into a FarmCatalogue, reporting problems on the way instead of
 * stopping at the first. Loading opens the document, hands it to the reader and then copies the
 * collected problems to the caller. The reader takes the single numbers first, then the species,
 * egg, food and sell tables row by row, and checks last how the tables fit together. Those checks
 * need the finished tables, so they must stay after the loops.
 */
#include "pets/catalogue.h"

#include <set>

#include "pets/pet_data.h"

namespace Pet {

namespace {

// A star that yields no string becomes Common here; an unknown name is reported and also becomes
// Common, so the row stays usable.
PetStar ReadStar(ContentData::Node n) {
    const auto s = n.String();
    if (!s) return PetStar::Common;
    if (auto star = PetStarFromName(*s)) return *star;
    n.Fail("expected Common, Rare, Epic or Legendary, found \"" + *s + "\"");
    return PetStar::Common;
}

// Returns the id even when it was reported, so a second "cat" is a problem but its row is still
// kept. The caller owns the seen set and must pass the same one for each row of a table.
std::string ReadId(ContentData::Node n, std::set<std::string>& seen) {
    const std::string id = n.String().value_or("");
    if (n.Exists() && id.empty()) n.Fail("must not be empty");
    if (!id.empty() && !seen.insert(id).second) n.Fail("\"" + id + "\" is used twice");
    return id;
}

// Rows keep the order of the file, and two rows for the same star both stay. A value that cannot
// be read counts as 0.
std::vector<SellRow> ReadSell(ContentData::Node n) {
    std::vector<SellRow> rows;
    for (ContentData::Node row : n.Items(16)) {
        row.Keys({"star", "value"});
        rows.push_back({ReadStar(row["star"]), row["value"].Number({0, 1e12}).value_or(0)});
    }
    return rows;
}

}  // namespace

FarmCatalogue ReadFarmCatalogue(ContentData::Document& doc) {
    FarmCatalogue out;
    ContentData::Node root = doc.Root();
    // An absent root gives the struct's defaults and empty tables, and skips the checks at the
    // end.
    if (!root.Exists()) return out;
    root.Keys({"requireLevelIndex", "timeLengthToGenerateBonusGold", "dropAliveTime", "bonusAliveTime",
               "eggShopAdGold", "species", "eggs", "foods", "sellGold", "sellHearts"});
    // Each fallback is the field's own initial value, so defaults are set in the struct and
    // nowhere else: with no dropAliveTime read, it stays 6.
    out.requireLevelIndex = root["requireLevelIndex"].Integer(0, 100000).value_or(out.requireLevelIndex);
    out.timeLengthToGenerateBonusGold =
        root["timeLengthToGenerateBonusGold"].Float({0, 86400}).value_or(out.timeLengthToGenerateBonusGold);
    out.dropAliveTime = root["dropAliveTime"].Float({0.1, 600}).value_or(out.dropAliveTime);
    out.bonusAliveTime = root["bonusAliveTime"].Float({0.1, 600}).value_or(out.bonusAliveTime);
    out.eggShopAdGold = root["eggShopAdGold"].Integer(1, 1000000).value_or(out.eggShopAdGold);

    // Each table has its own set, so a species and an egg may share an id, but two species may
    // not.
    std::set<std::string> ids;
    for (ContentData::Node s : root["species"].Items(64)) {
        s.Keys({"id", "name", "avatar", "star", "petGoldGenerateSpeed", "goldValueToDrop", "maxAliveTime",
                "idleTime", "walkSpeed", "size"});
        SpeciesSpec entry;
        entry.id = ReadId(s["id"], ids);
        entry.nameKey = s["name"].String().value_or("");
        entry.avatar = s["avatar"].String().value_or("");
        entry.star = ReadStar(s["star"]);
        entry.petGoldGenerateSpeed =
            s["petGoldGenerateSpeed"].Float({0, 1000}).value_or(entry.petGoldGenerateSpeed);
        entry.goldValueToDrop = s["goldValueToDrop"].Number({0.001, 1e12}).value_or(entry.goldValueToDrop);
        entry.maxAliveTime = s["maxAliveTime"].Float({1, 86400}).value_or(entry.maxAliveTime);
        entry.idleTime = s["idleTime"].Float({0, 60}).value_or(entry.idleTime);
        entry.walkSpeed = s["walkSpeed"].Float({0.01, 20}).value_or(entry.walkSpeed);
        entry.size = s["size"].Float({0.1, 10}).value_or(entry.size);
        // A row is added even if some of its fields had problems, which keeps positions in the
        // vector in step with the rows read.
        out.species.push_back(entry);
    }
    std::set<std::string> eggIds;
    for (ContentData::Node e : root["eggs"].Items(16)) {
        e.Keys({"id", "name", "avatar", "description", "cost", "totalTimeToOpenEgg", "targetPetStar"});
        EggSpec entry;
        entry.id = ReadId(e["id"], eggIds);
        entry.nameKey = e["name"].String().value_or("");
        entry.avatar = e["avatar"].String().value_or("");
        entry.description = e["description"].String().value_or("");
        entry.cost = e["cost"].Number({0, 1e12}).value_or(entry.cost);
        entry.totalTimeToOpenEgg = e["totalTimeToOpenEgg"].Float({0, 1e8}).value_or(entry.totalTimeToOpenEgg);
        entry.targetPetStar = ReadStar(e["targetPetStar"]);
        out.eggs.push_back(entry);
    }
    std::set<std::string> foodNames;
    for (ContentData::Node f : root["foods"].Items(32)) {
        f.Keys({"foodName", "avatar", "cost"});
        FoodSpec entry;
        entry.foodName = ReadId(f["foodName"], foodNames);
        entry.avatar = f["avatar"].String().value_or("");
        entry.cost = f["cost"].Number({0, 1e12}).value_or(entry.cost);
        out.foods.push_back(entry);
    }
    out.sellGold = ReadSell(root["sellGold"]);
    out.sellHearts = ReadSell(root["sellHearts"]);

    // What the farm cannot do without: a first egg, something to wish for, a pet for every egg.
    if (root["eggs"].Exists() && out.eggs.empty())
        doc.Fail("eggs", "needs at least one egg (the first is the free one)");
    // An empty table is reported here, while an absent one passes this check without a report.
    if (root["foods"].Exists() && out.foods.empty()) doc.Fail("foods", "needs at least one food");
    // Any one species with the egg's star is enough. With species of Common and Rare only, a
    // second egg aimed at Epic is reported as eggs[1].targetPetStar. An egg whose star name was
    // unknown is checked as Common, the value it fell back to.
    for (std::size_t i = 0; i < out.eggs.size(); ++i) {
        bool found = false;
        for (const SpeciesSpec& s : out.species) found = found || s.star == out.eggs[i].targetPetStar;
        if (!found)
            doc.Fail("eggs[" + std::to_string(i) + "].targetPetStar",
                     std::string("no species has the star ") + PetStarName(out.eggs[i].targetPetStar));
    }
    return out;
}

// Appends to problems and leaves earlier entries alone, so several loaders can share one list. The
// table comes back either way; the caller has to look at problems to know whether it was complete.
FarmCatalogue LoadFarmCatalogue(const std::string& contentDir, std::vector<std::string>& problems) {
    ContentData::Document doc = ContentData::Document::Load(contentDir + "/pets/farm.json", "pets/farm.json");
    FarmCatalogue out = ReadFarmCatalogue(doc);
    problems.insert(problems.end(), doc.Problems().begin(), doc.Problems().end());
    return out;
}

}  // namespace Pet
