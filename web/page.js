// The page around the program: its command line from the address's query
// string (?port=COM2=ws://127.0.0.1:5000&scale=2 is --port=COM2=ws://...
// --scale=2), its standard output and error on the page, and the user's
// configuration folder in the browser's storage, read in before the program
// starts.
var Module = typeof Module !== 'undefined' ? Module : {};

(function() {
  var ConfigFolder = '/home/web_user/.config';
  var messages = document.getElementById('messages');

  function show(text) {
    messages.textContent += text + '\n';
  }

  // Every parameter is one option; one without a value is a switch.
  function argumentsOf(query) {
    var args = [];
    new URLSearchParams(query).forEach(function(value, name) {
      args.push('--' + name + (value === '' ? '' : '=' + value));
    });
    return args;
  }

  // A link can name another server for the line: the page says so, so that
  // nobody types a login into a line they did not choose.
  function tellPorts(args) {
    args.filter(function(a) { return a.indexOf('--port=') === 0; }).forEach(function(a) {
      show('quillbex: the address sets the line: ' + a.slice(7));
    });
  }

  Module.canvas = document.getElementById('screen');
  Module.arguments = argumentsOf(location.search);
  tellPorts(Module.arguments);
  Module.print = show;
  Module.printErr = function(text) {
    console.error(text);
    show(text);
  };
  Module.preRun = (Module.preRun || []).concat(function() {
    FS.mkdirTree(ConfigFolder);
    FS.mount(IDBFS, {}, ConfigFolder);
    addRunDependency('saved files');
    FS.syncfs(true, function(e) {
      if (e) Module.printErr('quillbex: the saved files could not be read: ' + e);
      removeRunDependency('saved files');
    });
  });
})();
