#pragma once
// What the business-income payment service keeps in the agent's database: each declaration's
// payment state with the channel and the order it is tied to, and the payees' agreement accounts
// (downloaded once per agent, so they must outlast the session). This service owns both tables.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qwt::scjypay {

struct StoredState {
    std::int32_t jkzt = 0;
    std::int32_t channel = 0;  // 0 none yet
    std::string sfxydjuuid, jkpzh, ewmbh, sxsj;
    std::int32_t lock = 0;
};

struct StoredAccount {
    std::string sfxydjuuid, yhmc, jkzh;
};

// The agent's states by declaration number; raises std::runtime_error with the reason.
std::map<std::string, StoredState> ReadStates(std::int32_t agent);
// Writes the states of the declarations named, in one transaction; raises on failure.
void WriteStates(std::int32_t agent, const std::vector<std::pair<std::string, StoredState>>& states);

// The agent's agreement accounts by person ("zzlx|zzhm").
std::map<std::string, std::vector<StoredAccount>> ReadAccounts(std::int32_t agent);
// Replaces the accounts of the persons named, in one transaction; raises on failure.
void WriteAccounts(std::int32_t agent, const std::map<std::string, std::vector<StoredAccount>>& accounts);

}  // namespace qwt::scjypay
