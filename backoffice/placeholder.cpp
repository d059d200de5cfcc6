// Keeps the library non-empty while its folder grows.
namespace { [[maybe_unused]] int placeholder_backoffice; }
