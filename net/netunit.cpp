// The network managers are created by the global-variables service; nothing registers here.
namespace qwt {}
