#include "gameutils/SoundManager.h"

namespace Hollin::GameUtils {

HL_DEFINE_TYPE(SoundManager)
void SoundManager::Reflect(platform::TypeBuilder<SoundManager>&) {}

void SoundManager::PlayEffect(const std::string&, float, const std::string&, float) {}
void SoundManager::PlayEffect(const std::string&, float, float, const std::string&, float) {}
void SoundManager::PlayEffect(const std::string&, float, float, platform::GameObject*, float, bool,
                              const std::string&, float) {}
void SoundManager::PlayRandomEffectInFolder(EffectFolder, float, float, platform::GameObject*, float, bool,
                                            const std::string&, float) {}
void SoundManager::PlayMusic(const std::string&, float) {}
void SoundManager::PauseMusic() {}
void SoundManager::UnPauseMusic() {}
void SoundManager::StopMusic() {}
void SoundManager::CheckStartStopMusic() {}

}  // namespace Hollin::GameUtils
