<?xml version="1.0" encoding="UTF-8"?>
<!-- The plug-in libraries the service factory loads, in load order, relative to this file. -->
<ServiceConfig>
  <Module Path="globalsvc.so"/>
  <Module Path="payeecore.so"/>
  <Module Path="appcore.so"/>
  <Module Path="wagetaxcore.so"/>
  <Module Path="nonrescore.so"/>
  <Module Path="sharexfer.so"/>
  <Module Path="classinccore.so"/>
  <Module Path="paycore.so"/>
</ServiceConfig>
