// The main view library. It offers no services of its own to the factory: the host reaches it
// through the exports its folders bring in whole.
